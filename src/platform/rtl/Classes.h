// Components and streams of the runtime layer.
#pragma once

#include <cstdint>
#include <vector>

#include "SysUtils.h"

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// A component with an owner: the owner frees what it owns when it is freed,
// and a component freed first leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return FOwner; }
    int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }

private:
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent) noexcept;

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot create file <name>", optionally followed by ": <reason>".
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const String& FileName, const String& Reason = {});
};

// "Cannot open file <name>", optionally followed by ": <reason>".
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const String& FileName, const String& Reason = {});
};

class EReadError : public EStreamError {
public:
    EReadError();
};

class EWriteError : public EStreamError {
public:
    EWriteError();
};

// A sequence of bytes with a current position.
class TStream : public TObject {
public:
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Size() const = 0;
    // Writes Count bytes at the position and moves it on; returns the number
    // of bytes actually written, which is less than Count on failure.
    virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
};

// Bytes held in one contiguous block of memory.
class TMemoryStream : public TStream {
public:
    // The largest size the stream holds: its size is a signed 32-bit count.
    static constexpr std::int64_t MaxSize = INT32_MAX;

    TMemoryStream() = default;
    ~TMemoryStream() override;

    // Replaces the contents with the whole file, read with one read into one
    // block; the position goes to 0.
    void LoadFromFile(const String& FileName);

    const std::uint8_t* Memory() const noexcept { return FMemory; }
    std::int64_t Position() const override { return FPosition; }
    std::int64_t Size() const override { return FSize; }
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    void Clear() noexcept;

private:
    void Reserve(std::int64_t Capacity);

    std::uint8_t* FMemory = nullptr;
    std::int64_t FSize = 0;
    std::int64_t FCapacity = 0;
    std::int64_t FPosition = 0;
    bool FMapped = false;
};

inline constexpr std::uint16_t fmCreate = 0xFF00;

// A file opened in create mode: created or truncated, read-write. While it is
// open it holds an exclusive advisory lock (flock), which binds only other
// programs that lock the file, not those that merely open it. Small writes
// are gathered in a buffer of the stream's own.
class TFileStream : public TStream {
public:
    TFileStream(const String& FileName, std::uint16_t Mode);
    ~TFileStream() override;

    std::int64_t Position() const override { return FPosition; }
    std::int64_t Size() const override { return FSize; }
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    // Hands the gathered bytes to the file and closes it, which some file
    // systems take as the moment to report a write error; raises EWriteError
    // when either fails. The file is closed either way, and writes after it
    // are refused. The destructor closes a file that is still open and cannot
    // report a failure.
    void Close();

private:
    bool FlushBuffer() noexcept;
    bool WriteThrough(const std::uint8_t* Data, std::int64_t Count) noexcept;

    int FHandle = -1;
    std::int64_t FPosition = 0;
    std::int64_t FSize = 0;
    std::vector<std::uint8_t> FBuffer;
    bool FFailed = false;
};
