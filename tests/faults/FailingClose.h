// The fault tests replace the C library's close: while a FailingClose is
// armed, each close of a descriptor of its file releases the descriptor and
// then reports EIO, as a network file system does when the server refuses
// the data only at close. Every other close passes through unchanged.
#pragma once

#include <string>

namespace faults {

class FailingClose {
public:
    // File must exist: it is told by its device and inode.
    explicit FailingClose(const std::string& File);
    ~FailingClose();
    FailingClose(const FailingClose&) = delete;
    FailingClose& operator=(const FailingClose&) = delete;

    // Closes of the file's descriptors since it was armed.
    int Closes() const noexcept;
};

// Descriptors of the process that refer to File.
int OpenDescriptors(const std::string& File);

} // namespace faults
