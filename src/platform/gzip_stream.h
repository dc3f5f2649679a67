// Streaming gzip compression (zlib, level 6) of texts handed on to a byte sink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Takes a run of compressed bytes: 1 when they were taken, anything else when not (the stream
// then fails). platform::File::Write fits as it is.
using ByteSink = std::function<int(std::string_view bytes)>;

// Compresses whatever is written into one gzip member and hands the compressed bytes to the sink
// a buffer at a time, so the memory used does not depend on how much is written. Sits between a
// text writer and its output file with the file's own Open / Write / Close shape. The gzip
// header carries no name and no time, so the same input always gives the same bytes.
//
// A failure (zlib, or the sink refusing bytes) ends the stream: every later Write fails and
// Close reports it, and nothing more reaches the sink.
class GzipStream {
public:
    static constexpr int kLevel = 6;
    static constexpr std::size_t kBufferSize = 64 * 1024;

    GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;
    ~GzipStream();

    // Starts a new member for `sink` (a stream still open is ended first, its sink getting
    // nothing more). 1 on success, 0 when zlib could not be set up or the sink is empty.
    int Open(ByteSink sink);

    // Compresses the text. 1 on success, -1 when the stream is not open or has failed, or when
    // zlib or the sink failed now.
    int Write(std::string_view text);

    // Finishes the member (the rest of the data and the gzip trailer go to the sink) and ends the
    // stream. 1 on success or when it was not open, -1 when anything failed since Open.
    int Close();

    bool IsOpen() const { return m_open; }

    // The bytes taken by Write and the bytes handed to the sink since Open.
    std::uint64_t BytesIn() const { return m_bytesIn; }
    std::uint64_t BytesOut() const { return m_bytesOut; }

private:
    struct Zlib;
    int Deflate(std::string_view text, int flush);
    void End();

    std::unique_ptr<Zlib> m_zlib;
    ByteSink m_sink;
    std::string m_buffer;
    bool m_open = false;
    bool m_failed = false;
    std::uint64_t m_bytesIn = 0;
    std::uint64_t m_bytesOut = 0;
};

}  // namespace platform
