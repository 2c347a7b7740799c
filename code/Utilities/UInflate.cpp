#include "UInflate.h"

#include <algorithm>

// A small canonical-Huffman deflate decoder (RFC 1950/1951). It favours plainness over speed: design members
// are a few hundred kilobytes at most, and every step is bounds-checked so that damaged input ends in a
// clean Corrupt result rather than a read or write past a buffer.

namespace {

constexpr int kMaxBits = 15;       // longest code in deflate
constexpr int kMaxLitCodes = 286;  // literal/length codes that may be used
constexpr int kMaxDistCodes = 30;  // distance codes that may be used
constexpr int kFixedLitCodes = 288; // the fixed table also defines two unused codes

const short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const short kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const short kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Huffman
{
    short count[kMaxBits + 1] = {}; // number of codes of each length
    short symbol[kFixedLitCodes] = {}; // symbols ordered by code
};

class Decoder
{
public:
    Decoder(const uchar* data, qint64 size, qint64 expected, QByteArray& out)
        : m_in(data), m_size(size), m_expected(expected), m_out(out)
    {
    }

    // Decodes every block; false on any fault.
    bool run()
    {
        m_out.clear();
        m_out.resize(std::min<qint64>(m_expected, 64 * 1024));
        int last = 0;
        do {
            last = bits(1);
            const int type = bits(2);
            if (m_failed)
                return false;
            bool ok = false;
            if (type == 0)
                ok = stored();
            else if (type == 1)
                ok = fixed();
            else if (type == 2)
                ok = dynamic();
            if (!ok || m_failed)
                return false;
        } while (!last);
        m_out.resize(m_length);
        return true;
    }

    // Input bytes consumed so far (the trailer starts here once run() has ended).
    qint64 consumed() const { return m_pos; }

private:
    int bits(int need)
    {
        quint32 value = m_bitBuffer;
        while (m_bitCount < need) {
            if (m_pos >= m_size) {
                m_failed = true;
                return 0;
            }
            value |= quint32(m_in[m_pos++]) << m_bitCount;
            m_bitCount += 8;
        }
        m_bitBuffer = value >> need;
        m_bitCount -= need;
        return int(value & ((1u << need) - 1));
    }

    bool put(char byte)
    {
        if (m_length >= m_expected)
            return false;
        if (m_length == m_out.size())
            m_out.resize(std::min<qint64>(m_expected, m_out.size() * 2 + 1));
        m_out.data()[m_length++] = byte;
        return true;
    }

    bool stored()
    {
        // A stored block starts at the next byte boundary.
        m_bitBuffer = 0;
        m_bitCount = 0;
        if (m_pos + 4 > m_size)
            return false;
        const int length = m_in[m_pos] | (m_in[m_pos + 1] << 8);
        const int complement = m_in[m_pos + 2] | (m_in[m_pos + 3] << 8);
        m_pos += 4;
        if (length != (~complement & 0xffff) || m_pos + length > m_size)
            return false;
        for (int i = 0; i < length; ++i) {
            if (!put(char(m_in[m_pos++])))
                return false;
        }
        return true;
    }

    int decode(const Huffman& h)
    {
        int code = 0;  // bits read so far, first bit most significant
        int first = 0; // first code of the current length
        int index = 0; // index of that first code in the symbol table
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits(1);
            if (m_failed)
                return -1;
            const int count = h.count[len];
            if (code - count < first)
                return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1; // a code that no table entry has
    }

    // Builds a table from code lengths. Returns 0 for a complete code, > 0 for an incomplete one and < 0 for
    // an over-subscribed one.
    static int construct(Huffman& h, const short* length, int n)
    {
        std::fill(std::begin(h.count), std::end(h.count), short(0));
        for (int symbol = 0; symbol < n; ++symbol)
            h.count[length[symbol]]++;
        if (h.count[0] == n)
            return 0; // no codes: complete, but decoding with it fails
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0)
                return left;
        }
        short offsets[kMaxBits + 1];
        offsets[1] = 0;
        for (int len = 1; len < kMaxBits; ++len)
            offsets[len + 1] = short(offsets[len] + h.count[len]);
        for (int symbol = 0; symbol < n; ++symbol) {
            if (length[symbol] != 0)
                h.symbol[offsets[length[symbol]]++] = short(symbol);
        }
        return left;
    }

    bool codes(const Huffman& lengths, const Huffman& distances)
    {
        for (;;) {
            const int symbol = decode(lengths);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                if (!put(char(symbol)))
                    return false;
                continue;
            }
            if (symbol == 256)
                return true;
            const int lengthCode = symbol - 257;
            if (lengthCode >= 29)
                return false;
            const int length = kLengthBase[lengthCode] + bits(kLengthExtra[lengthCode]);
            const int distCode = decode(distances);
            if (distCode < 0 || distCode >= 30)
                return false;
            const qint64 distance = kDistBase[distCode] + bits(kDistExtra[distCode]);
            if (m_failed || distance > m_length)
                return false;
            for (int i = 0; i < length; ++i) {
                if (!put(m_out.at(m_length - distance)))
                    return false;
            }
        }
    }

    bool fixed()
    {
        static const auto tables = [] {
            std::pair<Huffman, Huffman> t;
            short lengths[kFixedLitCodes];
            int symbol = 0;
            for (; symbol < 144; ++symbol)
                lengths[symbol] = 8;
            for (; symbol < 256; ++symbol)
                lengths[symbol] = 9;
            for (; symbol < 280; ++symbol)
                lengths[symbol] = 7;
            for (; symbol < kFixedLitCodes; ++symbol)
                lengths[symbol] = 8;
            construct(t.first, lengths, kFixedLitCodes);
            for (symbol = 0; symbol < kMaxDistCodes; ++symbol)
                lengths[symbol] = 5;
            construct(t.second, lengths, kMaxDistCodes);
            return t;
        }();
        return codes(tables.first, tables.second);
    }

    bool dynamic()
    {
        static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int litCount = bits(5) + 257;
        const int distCount = bits(5) + 1;
        const int codeCount = bits(4) + 4;
        if (m_failed || litCount > kMaxLitCodes || distCount > kMaxDistCodes)
            return false;

        short lengths[kMaxLitCodes + kMaxDistCodes] = {};
        for (int i = 0; i < codeCount; ++i)
            lengths[order[i]] = short(bits(3));
        Huffman lengthCode;
        if (m_failed || construct(lengthCode, lengths, 19) != 0)
            return false;

        int index = 0;
        while (index < litCount + distCount) {
            int symbol = decode(lengthCode);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                lengths[index++] = short(symbol);
                continue;
            }
            short repeated = 0;
            if (symbol == 16) {
                if (index == 0)
                    return false;
                repeated = lengths[index - 1];
                symbol = 3 + bits(2);
            } else if (symbol == 17) {
                symbol = 3 + bits(3);
            } else {
                symbol = 11 + bits(7);
            }
            if (m_failed || index + symbol > litCount + distCount)
                return false;
            while (symbol--)
                lengths[index++] = repeated;
        }
        if (lengths[256] == 0)
            return false; // no end-of-block code

        // An incomplete code is allowed only when it has a single symbol.
        Huffman literal;
        int err = construct(literal, lengths, litCount);
        if (err < 0 || (err > 0 && litCount - literal.count[0] != 1))
            return false;
        Huffman distance;
        err = construct(distance, lengths + litCount, distCount);
        if (err < 0 || (err > 0 && distCount - distance.count[0] != 1))
            return false;
        return codes(literal, distance);
    }

    const uchar* m_in;
    qint64 m_size;
    qint64 m_pos = 0;
    quint32 m_bitBuffer = 0;
    int m_bitCount = 0;
    bool m_failed = false;
    qint64 m_expected;
    qint64 m_length = 0;
    QByteArray& m_out;
};

quint32 readBigEndian(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

} // namespace

quint32 UInflate::adler32(const QByteArray& data)
{
    constexpr quint32 kBase = 65521;
    quint32 a = 1;
    quint32 b = 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    qint64 left = data.size();
    while (left > 0) {
        // 5552 is the longest run for which the sums cannot overflow 32 bits before the reduction.
        const qint64 run = std::min<qint64>(left, 5552);
        for (qint64 i = 0; i < run; ++i) {
            a += *p++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
        left -= run;
    }
    return (b << 16) | a;
}

qint64 UInflate::statedLength(const QByteArray& stored)
{
    if (stored.size() < 4)
        return -1;
    return readBigEndian(reinterpret_cast<const uchar*>(stored.constData()));
}

UInflate::Result UInflate::uncompress(const QByteArray& stored, qint64 limit, QByteArray& out)
{
    out.clear();
    const qint64 expected = statedLength(stored);
    if (expected < 0)
        return Result::Corrupt;
    if (expected > limit)
        return Result::TooLarge;
    // An empty original is stored as the length alone.
    if (stored.size() == 4)
        return expected == 0 ? Result::Ok : Result::Corrupt;
    return inflateZlib(reinterpret_cast<const uchar*>(stored.constData()) + 4, stored.size() - 4, expected, out);
}

UInflate::Result UInflate::inflateZlib(const uchar* data, qint64 size, qint64 expected, QByteArray& out)
{
    out.clear();
    if (!data || size < 6 || expected < 0)
        return Result::Corrupt;
    const int cmf = data[0];
    const int flags = data[1];
    // Deflate method, window of at most 32 KiB, header check bits, and no preset dictionary.
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flags) % 31 != 0 || (flags & 0x20))
        return Result::Corrupt;

    Decoder decoder(data + 2, size - 2, expected, out);
    if (!decoder.run() || out.size() != expected) {
        out.clear();
        return Result::Corrupt;
    }
    const qint64 trailer = 2 + decoder.consumed();
    if (trailer + 4 > size || readBigEndian(data + trailer) != adler32(out)) {
        out.clear();
        return Result::Corrupt;
    }
    return Result::Ok;
}
