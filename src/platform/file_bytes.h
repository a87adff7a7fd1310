// Whole-file reads for the library's inputs (named received files, XML documents, schemas).
#pragma once

#include <string>

namespace sorvalen {

// Replaces bytes by the content of the regular file at path; 0 on success, else the errno
// value (EINVAL for a device, pipe or socket, EISDIR for a folder). The open never blocks, so
// neither a FIFO without a writer nor an endless device like /dev/zero can hold the caller.
int ReadRegularFile(const std::string& path, std::string& bytes) noexcept;

}  // namespace sorvalen
