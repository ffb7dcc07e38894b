// The fault tests replace the C library's close: while a TFailingClose is
// armed, each close of a descriptor of its file releases the descriptor and
// then reports EIO, as a network file system does when the server refuses
// the data only at close. Every other close passes through unchanged.
#pragma once

#include <string>

namespace faults {

class TFailingClose {
public:
    // File must exist: it is told by its device and inode.
    explicit TFailingClose(const std::string& File);
    ~TFailingClose();
    TFailingClose(const TFailingClose&) = delete;
    TFailingClose& operator=(const TFailingClose&) = delete;

    // Closes of the file's descriptors since it was armed.
    int Closes() const noexcept;
};

// Descriptors of the process that refer to File.
int OpenDescriptors(const std::string& File);

} // namespace faults
