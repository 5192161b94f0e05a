#pragma once

// Standard-library streams that write and read the gzip format (RFC 1952)
// over zlib's raw deflate.
//
// basic_zip_ostream writes the 10-byte gzip header at construction, deflates
// what is written, and appends the 8-byte trailer (CRC-32 and size) when it
// is destroyed or writeFooter is called. Callers that store the compressed
// bytes without the trailer flush, call finish and take the target's bytes
// before the writer goes away.
//
// basic_zip_istream skips a gzip header when there is one (otherwise the
// input is inflated as raw deflate from its first byte) and leaves the source
// standing right after the deflate data. A trailer that follows is checked
// against the inflated bytes; input stored without its trailer (fewer than
// eight bytes after the deflate data) reads back unchecked. A bad header,
// corrupt or truncated deflate data and a trailer that does not match put
// the reader into the bad state, so fail() and bad() are true.
//
// The streams are instantiated for char only and are used by one thread.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ios>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <vector>

namespace tesvara {

// --- Writing -------------------------------------------------------------------

template <class Elem, class Tr = std::char_traits<Elem>>
class basic_zip_streambuf : public std::basic_streambuf<Elem, Tr>
{
    static_assert(sizeof(Elem) == 1, "gzip streams carry bytes");

public:
    using ostream_type = std::basic_ostream<Elem, Tr>;
    using int_type = typename Tr::int_type;

    // A level or memory level above 9 is taken as 9.
    basic_zip_streambuf(ostream_type& target, int level, int strategy, int windowBits,
                        int memLevel, size_t bufferSize);
    ~basic_zip_streambuf() override;

    basic_zip_streambuf(const basic_zip_streambuf&) = delete;
    basic_zip_streambuf& operator=(const basic_zip_streambuf&) = delete;

    // Deflates what is still buffered, ends the deflate data and flushes the
    // target. Returns the number of bytes the ending wrote. Finishing a
    // finished stream writes nothing more.
    std::streamsize finish();

    // CRC-32 of every byte handed to deflate so far.
    uint32_t getCrc() const { return static_cast<uint32_t>(crc_); }
    int getZlibError() const { return err_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

    bool deflateBuffer(const Elem* bytes, size_t count);
    bool flushPutArea();
    void resetPutArea() { this->setp(input_.data(), input_.data() + input_.size() - 1); }

    ostream_type& target_;
    z_stream zstream_;
    bool zlibReady_;
    int err_;
    // The put area is all but the last byte, which takes overflow's character.
    std::vector<Elem> input_;
    std::vector<unsigned char> output_;
    uLong crc_;
};

template <class Elem, class Tr = std::char_traits<Elem>>
class basic_zip_ostream : public basic_zip_streambuf<Elem, Tr>, public std::basic_ostream<Elem, Tr>
{
public:
    using ostream_type = std::basic_ostream<Elem, Tr>;

    basic_zip_ostream(ostream_type& target, bool gzip = true, int level = 9,
                      int strategy = Z_DEFAULT_STRATEGY, int windowBits = -MAX_WBITS,
                      int memLevel = 8, size_t bufferSize = 4096);
    ~basic_zip_ostream() override;

    // Once only: flushes, finishes and appends the CRC-32 and the input size.
    void writeFooter();

    bool isGzip() const { return gzip_; }

private:
    void writeUInt32(uint32_t value);

    bool gzip_;
    bool footerWritten_;
};

// --- Reading -------------------------------------------------------------------

template <class Elem, class Tr = std::char_traits<Elem>>
class basic_unzip_streambuf : public std::basic_streambuf<Elem, Tr>
{
    static_assert(sizeof(Elem) == 1, "gzip streams carry bytes");

public:
    using istream_type = std::basic_istream<Elem, Tr>;
    using int_type = typename Tr::int_type;

    basic_unzip_streambuf(istream_type& source, int windowBits, size_t readBufferSize,
                          size_t inputBufferSize);
    ~basic_unzip_streambuf() override;

    basic_unzip_streambuf(const basic_unzip_streambuf&) = delete;
    basic_unzip_streambuf& operator=(const basic_unzip_streambuf&) = delete;

    // CRC-32 of the bytes inflated so far.
    uint32_t getCrc() const { return static_cast<uint32_t>(crc_); }
    // Compressed bytes inflate consumed (header and trailer not counted).
    uint64_t getInSize() const { return zstream_.total_in; }
    // Bytes inflated.
    uint64_t getOutSize() const { return zstream_.total_out; }
    int getZlibError() const { return err_; }
    // True once inflate has reached the end of the deflate data.
    bool deflateDataEnded() const { return err_ == Z_STREAM_END; }

protected:
    static constexpr size_t putBackSize = 4;

    int_type underflow() override;

    // Called once the deflate data has ended, with the source standing right
    // after it.
    virtual void onDeflateEnd() {}
    // Called once when the compressed data is corrupt or ends too early.
    virtual void onDeflateError() {}

    // No further reading from the source.
    void stop() { stopped_ = true; }

    size_t inflateInto(Elem* buffer, size_t size);
    void fillInput();

    istream_type& source_;
    z_stream zstream_;
    bool zlibReady_;
    int err_;
    std::vector<unsigned char> input_;
    // The first putBackSize bytes keep the last bytes read for put-back.
    std::vector<Elem> read_;
    uLong crc_;
    bool sourceEnded_;
    bool stopped_;
};

template <class Elem, class Tr = std::char_traits<Elem>>
class basic_zip_istream : public basic_unzip_streambuf<Elem, Tr>, public std::basic_istream<Elem, Tr>
{
public:
    using istream_type = std::basic_istream<Elem, Tr>;

    basic_zip_istream(istream_type& source, int windowBits = -MAX_WBITS,
                      size_t readBufferSize = 4096, size_t inputBufferSize = 4096);

    // Reads the gzip header when the source starts with one; Z_DATA_ERROR
    // for a header that is malformed or cut short.
    int readHeader();
    // Reads and checks the trailer once the deflate data has ended; the
    // source is left standing right after the deflate data.
    void readFooter();

    bool isGzip() const { return gzip_; }
    // Whether a complete trailer followed the deflate data.
    bool hasFooter() const { return hasFooter_; }
    uint32_t getGzipCrc() const { return gzipCrc_; }
    uint32_t getGzipDataSize() const { return gzipSize_; }

protected:
    void onDeflateEnd() override { readFooter(); }
    void onDeflateError() override { this->setstate(std::ios_base::badbit); }

private:
    bool gzip_;
    bool footerRead_;
    bool hasFooter_;
    uint32_t gzipCrc_;
    uint32_t gzipSize_;
};

using zip_streambuf = basic_zip_streambuf<char>;
using zip_ostream = basic_zip_ostream<char>;
using unzip_streambuf = basic_unzip_streambuf<char>;
using zip_istream = basic_zip_istream<char>;

// --- Implementation ------------------------------------------------------------

namespace zipstream_detail {

constexpr unsigned char gzipMagic1 = 0x1f;
constexpr unsigned char gzipMagic2 = 0x8b;
constexpr unsigned char gzipOsCode = 11;
constexpr int flagHeaderCrc = 0x02;
constexpr int flagExtra = 0x04;
constexpr int flagName = 0x08;
constexpr int flagComment = 0x10;
constexpr int flagReserved = 0xe0;

inline uint32_t readUInt32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

} // namespace zipstream_detail

template <class Elem, class Tr>
basic_zip_streambuf<Elem, Tr>::basic_zip_streambuf(ostream_type& target, int level, int strategy,
                                                   int windowBits, int memLevel, size_t bufferSize)
    : target_(target),
      zstream_(),
      zlibReady_(false),
      err_(Z_OK),
      input_(std::max<size_t>(bufferSize, 2)),
      output_(std::max<size_t>(bufferSize, 2)),
      crc_(crc32(0L, Z_NULL, 0))
{
    zstream_.zalloc = Z_NULL;
    zstream_.zfree = Z_NULL;
    zstream_.opaque = Z_NULL;
    err_ = deflateInit2(&zstream_, std::min(level, 9), Z_DEFLATED, windowBits,
                        std::min(memLevel, 9), strategy);
    zlibReady_ = err_ == Z_OK;
    resetPutArea();
}

template <class Elem, class Tr>
basic_zip_streambuf<Elem, Tr>::~basic_zip_streambuf()
{
    if (zlibReady_) {
        finish();
        deflateEnd(&zstream_);
    }
}

template <class Elem, class Tr>
bool basic_zip_streambuf<Elem, Tr>::deflateBuffer(const Elem* bytes, size_t count)
{
    if (!zlibReady_)
        return false;
    if (count == 0)
        return err_ == Z_OK;
    zstream_.next_in = reinterpret_cast<Bytef*>(const_cast<Elem*>(bytes));
    zstream_.avail_in = static_cast<uInt>(count);
    crc_ = crc32(crc_, zstream_.next_in, zstream_.avail_in);
    do {
        zstream_.next_out = output_.data();
        zstream_.avail_out = static_cast<uInt>(output_.size());
        err_ = deflate(&zstream_, Z_NO_FLUSH);
        if (err_ == Z_OK || err_ == Z_STREAM_END) {
            const size_t produced = output_.size() - zstream_.avail_out;
            if (produced > 0)
                target_.write(reinterpret_cast<const Elem*>(output_.data()),
                              static_cast<std::streamsize>(produced));
        }
    } while (zstream_.avail_in > 0 && err_ == Z_OK);
    return err_ == Z_OK && !target_.fail();
}

template <class Elem, class Tr>
bool basic_zip_streambuf<Elem, Tr>::flushPutArea()
{
    const size_t count = static_cast<size_t>(this->pptr() - this->pbase());
    const bool ok = deflateBuffer(this->pbase(), count);
    resetPutArea();
    return ok;
}

template <class Elem, class Tr>
typename basic_zip_streambuf<Elem, Tr>::int_type basic_zip_streambuf<Elem, Tr>::overflow(int_type c)
{
    if (!Tr::eq_int_type(c, Tr::eof())) {
        *this->pptr() = Tr::to_char_type(c);
        this->pbump(1);
    }
    if (!flushPutArea())
        return Tr::eof();
    return Tr::not_eof(c);
}

template <class Elem, class Tr>
int basic_zip_streambuf<Elem, Tr>::sync()
{
    if (this->pptr() > this->pbase() && !flushPutArea())
        return -1;
    return 0;
}

template <class Elem, class Tr>
std::streamsize basic_zip_streambuf<Elem, Tr>::finish()
{
    if (!zlibReady_)
        return 0;
    // Bytes still in the put area belong to the data too.
    flushPutArea();
    std::streamsize written = 0;
    for (;;) {
        zstream_.next_in = Z_NULL;
        zstream_.avail_in = 0;
        zstream_.next_out = output_.data();
        zstream_.avail_out = static_cast<uInt>(output_.size());
        err_ = deflate(&zstream_, Z_FINISH);
        if (err_ == Z_OK || err_ == Z_STREAM_END) {
            const size_t produced = output_.size() - zstream_.avail_out;
            if (produced > 0) {
                target_.write(reinterpret_cast<const Elem*>(output_.data()),
                              static_cast<std::streamsize>(produced));
                written += static_cast<std::streamsize>(produced);
            }
        }
        if (err_ != Z_OK)
            break;
    }
    target_.flush();
    return written;
}

template <class Elem, class Tr>
basic_zip_ostream<Elem, Tr>::basic_zip_ostream(ostream_type& target, bool gzip, int level,
                                               int strategy, int windowBits, int memLevel,
                                               size_t bufferSize)
    : basic_zip_streambuf<Elem, Tr>(target, level, strategy, windowBits, memLevel, bufferSize),
      std::basic_ostream<Elem, Tr>(static_cast<basic_zip_streambuf<Elem, Tr>*>(this)),
      gzip_(gzip),
      footerWritten_(false)
{
    if (!this->zlibReady_)
        this->setstate(std::ios_base::badbit);
    if (gzip_) {
        using namespace zipstream_detail;
        const unsigned char header[10] = {gzipMagic1, gzipMagic2, Z_DEFLATED, 0, 0, 0, 0, 0, 0,
                                          gzipOsCode};
        this->target_.write(reinterpret_cast<const Elem*>(header), sizeof header);
    }
}

template <class Elem, class Tr>
basic_zip_ostream<Elem, Tr>::~basic_zip_ostream()
{
    if (gzip_ && !footerWritten_)
        writeFooter();
}

template <class Elem, class Tr>
void basic_zip_ostream<Elem, Tr>::writeUInt32(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    this->target_.write(reinterpret_cast<const Elem*>(bytes), sizeof bytes);
}

template <class Elem, class Tr>
void basic_zip_ostream<Elem, Tr>::writeFooter()
{
    if (footerWritten_)
        return;
    footerWritten_ = true;
    this->flush();
    this->finish();
    writeUInt32(this->getCrc());
    writeUInt32(static_cast<uint32_t>(this->zstream_.total_in));
    this->target_.flush();
}

template <class Elem, class Tr>
basic_unzip_streambuf<Elem, Tr>::basic_unzip_streambuf(istream_type& source, int windowBits,
                                                       size_t readBufferSize,
                                                       size_t inputBufferSize)
    : source_(source),
      zstream_(),
      zlibReady_(false),
      err_(Z_OK),
      input_(std::max<size_t>(inputBufferSize, 1)),
      read_(std::max<size_t>(readBufferSize, putBackSize + 1)),
      crc_(crc32(0L, Z_NULL, 0)),
      sourceEnded_(false),
      stopped_(false)
{
    zstream_.zalloc = Z_NULL;
    zstream_.zfree = Z_NULL;
    zstream_.opaque = Z_NULL;
    zstream_.next_in = Z_NULL;
    zstream_.avail_in = 0;
    err_ = inflateInit2(&zstream_, windowBits);
    zlibReady_ = err_ == Z_OK;
    if (!zlibReady_)
        stopped_ = true;
    Elem* start = read_.data() + putBackSize;
    this->setg(start, start, start);
}

template <class Elem, class Tr>
basic_unzip_streambuf<Elem, Tr>::~basic_unzip_streambuf()
{
    if (zlibReady_)
        inflateEnd(&zstream_);
}

template <class Elem, class Tr>
void basic_unzip_streambuf<Elem, Tr>::fillInput()
{
    source_.read(reinterpret_cast<Elem*>(input_.data()),
                 static_cast<std::streamsize>(input_.size()));
    const std::streamsize got = source_.gcount();
    if (got <= 0)
        sourceEnded_ = true;
    zstream_.next_in = input_.data();
    zstream_.avail_in = static_cast<uInt>(std::max<std::streamsize>(got, 0));
}

template <class Elem, class Tr>
size_t basic_unzip_streambuf<Elem, Tr>::inflateInto(Elem* buffer, size_t size)
{
    zstream_.next_out = reinterpret_cast<Bytef*>(buffer);
    zstream_.avail_out = static_cast<uInt>(size);
    bool failed = false;
    for (;;) {
        if (zstream_.avail_in == 0 && !sourceEnded_)
            fillInput();
        // Called even without new input: inflate may still hold output.
        err_ = inflate(&zstream_, Z_SYNC_FLUSH);
        if (err_ == Z_STREAM_END)
            break;
        if (err_ == Z_BUF_ERROR && zstream_.avail_in == 0 && !sourceEnded_)
            continue;
        if (err_ == Z_BUF_ERROR && sourceEnded_) {
            failed = true; // the deflate data stops before its end
            break;
        }
        if (err_ != Z_OK) {
            failed = true;
            break;
        }
        if (zstream_.avail_out == 0)
            break;
    }
    const size_t produced = size - zstream_.avail_out;
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(produced));

    if (err_ == Z_STREAM_END) {
        stopped_ = true;
        if (zstream_.avail_in > 0) {
            // Leave the source right after the deflate data.
            source_.clear();
            source_.seekg(-static_cast<std::streamoff>(zstream_.avail_in), std::ios_base::cur);
            zstream_.avail_in = 0;
        }
        onDeflateEnd();
    } else if (failed) {
        stopped_ = true;
        onDeflateError();
    }
    return produced;
}

template <class Elem, class Tr>
typename basic_unzip_streambuf<Elem, Tr>::int_type basic_unzip_streambuf<Elem, Tr>::underflow()
{
    if (this->gptr() < this->egptr())
        return Tr::to_int_type(*this->gptr());

    Elem* start = read_.data() + putBackSize;
    const size_t keep = std::min<size_t>(static_cast<size_t>(this->gptr() - this->eback()),
                                         putBackSize);
    std::memmove(start - keep, this->gptr() - keep, keep);
    this->setg(start - keep, start, start);
    if (stopped_)
        return Tr::eof();

    const size_t produced = inflateInto(start, read_.size() - putBackSize);
    if (produced == 0)
        return Tr::eof();
    this->setg(start - keep, start, start + produced);
    return Tr::to_int_type(*this->gptr());
}

template <class Elem, class Tr>
basic_zip_istream<Elem, Tr>::basic_zip_istream(istream_type& source, int windowBits,
                                               size_t readBufferSize, size_t inputBufferSize)
    : basic_unzip_streambuf<Elem, Tr>(source, windowBits, readBufferSize, inputBufferSize),
      std::basic_istream<Elem, Tr>(static_cast<basic_unzip_streambuf<Elem, Tr>*>(this)),
      gzip_(false),
      footerRead_(false),
      hasFooter_(false),
      gzipCrc_(0),
      gzipSize_(0)
{
    if (!this->zlibReady_) {
        this->setstate(std::ios_base::badbit);
    } else if (readHeader() != Z_OK) {
        // Whatever follows a broken header is not trustworthy data.
        this->stop();
        this->setstate(std::ios_base::badbit);
    }
}

template <class Elem, class Tr>
int basic_zip_istream<Elem, Tr>::readHeader()
{
    using namespace zipstream_detail;
    istream_type& source = this->source_;
    const auto eof = Tr::eof();

    const auto first = source.get();
    if (Tr::eq_int_type(first, eof)) {
        gzip_ = false;
        return Z_OK;
    }
    const auto second = source.get();
    if (first != gzipMagic1 || second != gzipMagic2) {
        source.clear();
        if (!Tr::eq_int_type(second, eof))
            source.unget();
        source.unget();
        gzip_ = false;
        return Z_OK;
    }

    gzip_ = true;
    const auto method = source.get();
    const auto flags = source.get();
    if (method != Z_DEFLATED || Tr::eq_int_type(flags, eof) || (flags & flagReserved) != 0)
        return Z_DATA_ERROR;

    source.ignore(6); // modification time, extra flags, operating system
    if (flags & flagExtra) {
        const auto low = source.get();
        const auto high = source.get();
        if (source.good())
            source.ignore((high << 8) | low);
    }
    if (flags & flagName)
        source.ignore(std::numeric_limits<std::streamsize>::max(), Tr::to_char_type(0));
    if (flags & flagComment)
        source.ignore(std::numeric_limits<std::streamsize>::max(), Tr::to_char_type(0));
    if (flags & flagHeaderCrc)
        source.ignore(2);
    return source.good() ? Z_OK : Z_DATA_ERROR;
}

template <class Elem, class Tr>
void basic_zip_istream<Elem, Tr>::readFooter()
{
    if (!gzip_ || footerRead_ || !this->deflateDataEnded())
        return;
    footerRead_ = true;

    istream_type& source = this->source_;
    unsigned char bytes[8];
    source.read(reinterpret_cast<Elem*>(bytes), sizeof bytes);
    const std::streamsize got = source.gcount();
    source.clear();
    if (got > 0)
        source.seekg(-static_cast<std::streamoff>(got), std::ios_base::cur);
    // Data stored before its trailer was written has nothing to check.
    if (got < static_cast<std::streamsize>(sizeof bytes))
        return;

    hasFooter_ = true;
    gzipCrc_ = zipstream_detail::readUInt32(bytes);
    gzipSize_ = zipstream_detail::readUInt32(bytes + 4);
    if (gzipCrc_ != this->getCrc() || gzipSize_ != static_cast<uint32_t>(this->getOutSize()))
        this->setstate(std::ios_base::badbit);
}

extern template class basic_zip_streambuf<char>;
extern template class basic_zip_ostream<char>;
extern template class basic_unzip_streambuf<char>;
extern template class basic_zip_istream<char>;

} // namespace tesvara
