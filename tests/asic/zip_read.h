// Reads an archive back with libzip for the tests: the entries in central-directory order with
// their name, compression method, MS-DOS time and content.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvalen::test {

struct ZipEntryRead {
  std::string name;
  std::uint16_t method = 0;
  std::string bytes;
};

// Empty when the bytes are not a readable archive.
inline std::vector<ZipEntryRead> ReadZip(const std::string& archive,
                                         std::string* problem = nullptr) {
  std::vector<ZipEntryRead> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
  if (!za) {
    if (problem) *problem = zip_error_strerror(&err);
    if (src) zip_source_free(src);
    zip_error_fini(&err);
    return out;
  }
  zip_error_fini(&err);
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) < 0) break;
    ZipEntryRead e;
    e.name = st.name;
    e.method = st.comp_method;
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) break;
    e.bytes.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t got = zip_fread(f, e.bytes.data(), e.bytes.size());
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(st.size)) break;
    out.push_back(std::move(e));
  }
  zip_close(za);
  return out;
}

// MS-DOS time and date of every local file header, walked in file order from the start (the
// archives written here carry no data descriptors).
inline std::vector<std::pair<std::uint16_t, std::uint16_t>> LocalHeaderTimes(const std::string& a) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a[at]) |
                                      (static_cast<unsigned char>(a[at + 1]) << 8));
  };
  std::size_t at = 0;
  while (at + 30 <= a.size() && a.compare(at, 4, "PK\x03\x04", 4) == 0) {
    out.emplace_back(static_cast<std::uint16_t>(u16(at + 10)),
                     static_cast<std::uint16_t>(u16(at + 12)));
    const std::size_t csize = u16(at + 18) | (u16(at + 20) << 16);
    at += 30 + u16(at + 26) + u16(at + 28) + csize;
  }
  return out;
}

}  // namespace sorvalen::test
