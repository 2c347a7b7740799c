#pragma once

#include <QByteArray>

// Bounded decompression of the members of a design archive.
//
// Members are stored in Qt's compressed format (a 4-byte big-endian length of the original data followed by a
// zlib stream). qUncompress trusts that length for its first allocation and keeps doubling its buffer while
// the stream produces more, so a small hostile member can demand gigabytes. This decoder refuses a length
// above the caller's limit before decoding anything, never writes more than the stated length, and checks
// the stream's own checksum.
class UInflate
{
public:
    enum class Result {
        Ok,       // the output holds exactly the stated number of bytes
        TooLarge, // the stated length is above the limit
        Corrupt   // short, malformed, or disagreeing with its stated length or checksum
    };

    // Stated original length of a member in Qt's compressed format; -1 when it has fewer than 4 bytes.
    static qint64 statedLength(const QByteArray& stored);

    // Decompresses a member in Qt's compressed format whose stated length is at most limit.
    static Result uncompress(const QByteArray& stored, qint64 limit, QByteArray& out);

    // Decompresses a bare zlib stream that must yield exactly expected bytes.
    static Result inflateZlib(const uchar* data, qint64 size, qint64 expected, QByteArray& out);

    // Adler-32 checksum of data, as the zlib format carries it.
    static quint32 adler32(const QByteArray& data);
};
