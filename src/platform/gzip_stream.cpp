// zlib implementation of the streaming gzip compressor.
#include "platform/gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// 15 window bits, plus 16 for the gzip wrapper in place of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

struct GzipStream::Zlib {
    z_stream stream{};
};

GzipStream::GzipStream() : m_zlib(std::make_unique<Zlib>()) {}

GzipStream::~GzipStream() {
    End();
}

int GzipStream::Open(ByteSink sink) {
    End();
    if (!sink) {
        return 0;
    }
    m_zlib->stream = z_stream{};
    if (deflateInit2(&m_zlib->stream, kLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
    }
    m_sink = std::move(sink);
    m_buffer.resize(kBufferSize);
    m_open = true;
    m_failed = false;
    m_bytesIn = 0;
    m_bytesOut = 0;
    return 1;
}

int GzipStream::Write(std::string_view text) {
    if (!m_open || m_failed) {
        return -1;
    }
    // zlib counts input in unsigned ints: feed very large texts in slices.
    while (!text.empty()) {
        const std::string_view slice = text.substr(0, std::min<std::size_t>(text.size(), UINT_MAX));
        if (Deflate(slice, Z_NO_FLUSH) != 1) {
            return -1;
        }
        text.remove_prefix(slice.size());
    }
    return 1;
}

int GzipStream::Close() {
    if (!m_open) {
        return 1;
    }
    const int finished = m_failed ? -1 : Deflate({}, Z_FINISH);
    End();
    return finished;
}

int GzipStream::Deflate(std::string_view text, int flush) {
    z_stream& stream = m_zlib->stream;
    // zlib never writes through next_in; the cast only meets its old C interface.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
        stream.avail_out = static_cast<uInt>(m_buffer.size());
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) {
            m_failed = true;
            return -1;
        }
        const std::size_t produced = m_buffer.size() - stream.avail_out;
        if (produced > 0) {
            if (m_sink(std::string_view(m_buffer.data(), produced)) != 1) {
                m_failed = true;
                return -1;
            }
            m_bytesOut += produced;
        }
        // Done when zlib had room to spare: all input taken (and, finishing, the trailer out).
        if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) {
            break;
        }
    }
    m_bytesIn += text.size();
    stream.next_in = nullptr;
    return 1;
}

void GzipStream::End() {
    if (m_open) {
        deflateEnd(&m_zlib->stream);
    }
    m_open = false;
    m_sink = nullptr;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

}  // namespace platform
