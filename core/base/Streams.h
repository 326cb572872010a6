#pragma once

#include <cstdint>

// Byte streams under every binary format of the engine. A read or write returns the byte count it
// delivered or took; the typed encoders (StreamEncoders.h) turn a short count into an error.

class aistream {
public:
    virtual ~aistream() = default;
    virtual int32_t read(void* buffer, int32_t count) = 0;
    virtual int32_t tell() const = 0;
    virtual int32_t size() const = 0;
    virtual void seek(int32_t position) = 0;
};

class aostream {
public:
    virtual ~aostream() = default;
    virtual int32_t write(const void* buffer, int32_t count) = 0;
    virtual int32_t tell() const = 0;
    virtual void seek(int32_t position) = 0;
};

// Reads the caller's buffer. A read never goes past the end: it delivers what is left.
class aimstream : public aistream {
public:
    aimstream(const void* buffer, int32_t size);

    int32_t read(void* buffer, int32_t count) override;
    int32_t tell() const override { return position_; }
    int32_t size() const override { return size_; }
    // A position outside 0..size throws Base::Errors::Simple.
    void seek(int32_t position) override;

private:
    int32_t size_;
    const uint8_t* buffer_;
    int32_t position_ = 0;
};

// Writes into the caller's buffer. A write never goes past the end: it takes what fits.
class aomstream : public aostream {
public:
    aomstream(void* buffer, int32_t size);

    int32_t write(const void* buffer, int32_t count) override;
    int32_t tell() const override { return position_; }
    // A position outside 0..size throws Base::Errors::Simple.
    void seek(int32_t position) override;

private:
    int32_t size_;
    uint8_t* buffer_;
    int32_t position_ = 0;
};

// Stores nothing and counts the bytes, so that a writer can size its buffer before the real pass.
class aocstream : public aostream {
public:
    int32_t write(const void*, int32_t count) override;
    int32_t tell() const override { return count_; }
    void seek(int32_t) override {}

private:
    int32_t count_ = 0;
};
