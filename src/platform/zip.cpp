#include "platform/zip.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

#include "platform/codec.h"
#include "platform/fault_hook.h"
#include "sorvalen/date_value.h"

namespace sorvalen {
namespace {

using Failure = ZipWriter::Failure;

constexpr std::string_view kStoredEntry = "mimetype";

std::string ErrorText(zip_error_t* err) {
  const char* text = zip_error_strerror(err);
  return text ? text : "";
}

std::string ArchiveErrorText(zip_t* za) {
  const char* text = zip_strerror(za);
  return text ? text : "";
}

// ZIP stores a name's length in 16 bits; file systems take 255 bytes a step.
constexpr std::size_t kMaxNameBytes = 65535;
constexpr std::size_t kMaxStepBytes = 255;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiFolded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

// Device names that Windows opens instead of a file, with any extension.
bool IsDeviceName(std::string_view step) {
  const std::string base = AsciiFolded(step.substr(0, step.find('.')));
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices)) return true;
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
         base[3] >= '1' && base[3] <= '9';
}

// One step of a name unpacks to a file or folder of exactly that name on every system: not
// empty, "." (the same folder) or ending in a dot or blank (both dropped by some systems), no
// control character or one of : * ? " < > | (refused or mapped), and no device name.
bool StepUnpacksAsItself(std::string_view step) {
  if (step.empty() || step == "." || step.back() == '.' || step.back() == ' ') return false;
  for (const char c : step) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view(":*?\"<>|").find(c) != std::string_view::npos)
      return false;
  }
  return !IsDeviceName(step);
}

}  // namespace

// Names are relative, "/"-separated UTF-8 and never climb out of the folder they are extracted
// into; every step is a name of its own (see StepUnpacksAsItself).
std::optional<Failure::Kind> ZipWriter::NameProblem(std::string_view path) {
  if (path.empty()) return Failure::kEmptyName;
  if (path.front() == '/') return Failure::kAbsoluteName;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
    return Failure::kBackslashName;
  }
  std::optional<Failure::Kind> problem;
  std::string_view rest = path;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step == "..") return Failure::kClimbingName;
    if (!problem && !StepUnpacksAsItself(step)) problem = Failure::kUnsafeName;
    if (!problem && step.size() > kMaxStepBytes) problem = Failure::kLongName;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (problem) return problem;
  if (path.size() > kMaxNameBytes) return Failure::kLongName;
  if (!IsValidUtf8(path)) return Failure::kUnsafeName;
  return std::nullopt;
}

namespace {

// MS-DOS date and time of the clock's now (the format counts years from 1980 to 2107, and
// seconds in steps of two).
struct DosTime {
  std::uint16_t time;
  std::uint16_t date;
};
DosTime DosNow() {
  const DateValue now = Now();
  const int year = std::clamp(now.Year(), 1980, 2107);
  const auto date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | (now.Month() << 5) | now.Day());
  const auto time =
      static_cast<std::uint16_t>((now.Hour() << 11) | (now.Minute() << 5) | (now.Second() / 2));
  return {time, date};
}

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// The bytes the closed archive left in its memory source.
std::optional<std::string> ReadSource(zip_source_t* src, Failure& failure) {
  if (zip_source_open(src) < 0) {
    failure = {Failure::kLibzip, {}, ErrorText(zip_source_error(src))};
    return std::nullopt;
  }
  std::string out;
  char chunk[8192];
  while (true) {
    const zip_int64_t n = zip_source_read(src, chunk, sizeof chunk);
    if (n < 0) {
      failure = {Failure::kLibzip, {}, ErrorText(zip_source_error(src))};
      zip_source_close(src);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  return out;
}

}  // namespace

void ZipWriter::AddEntry(std::string path, std::string bytes) {
  entries_.push_back({std::move(path), std::move(bytes)});
}

std::optional<std::string> ZipWriter::Write(Failure& failure) const {
  std::set<std::string> seen;  // ASCII case folded: one file on a case-blind file system
  for (const Entry& e : entries_) {
    if (auto problem = NameProblem(e.path)) {
      failure = {*problem, e.path, {}};
      return std::nullopt;
    }
    if (!seen.insert(AsciiFolded(e.path)).second) {
      failure = {Failure::kDuplicateName, e.path, {}};
      return std::nullopt;
    }
  }
  if (entries_.empty()) {
    // libzip writes nothing for an archive without entries; an empty archive is its end record.
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  }

  zip_error_t err;
  zip_error_init(&err);
  SourcePtr src(zip_source_buffer_create(nullptr, 0, 0, &err));
  zip_t* za = src ? zip_open_from_source(src.get(), ZIP_TRUNCATE, &err) : nullptr;
  if (!za) {
    failure = {Failure::kLibzip, {}, ErrorText(&err)};
    zip_error_fini(&err);
    return std::nullopt;
  }
  zip_error_fini(&err);
  // The archive takes over one reference to the source; keep ours to read the result back.
  zip_source_keep(src.get());

  auto fail = [&](const std::string& entry) {
    failure = {Failure::kLibzip, entry, ArchiveErrorText(za)};
    zip_discard(za);
    return std::nullopt;
  };
  const DosTime when = DosNow();
  for (const Entry& e : entries_) {
    zip_source_t* data = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
    if (!data) return fail(e.path);
    const zip_int64_t index = zip_file_add(za, e.path.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      return fail(e.path);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = e.path == kStoredEntry ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(za, i, method, 0) < 0 ||
        zip_file_set_dostime(za, i, when.time, when.date, 0) < 0) {
      return fail(e.path);
    }
  }
  if (fault::ShouldFail("zip")) {
    failure = {Failure::kLibzip, {}, "forced failure"};
    zip_discard(za);
    return std::nullopt;
  }
  if (zip_close(za) < 0) return fail({});
  return ReadSource(src.get(), failure);
}

}  // namespace sorvalen
