// Interim literal decoder (replaced by the fast one).
#include "gif/lzw_decoder.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/stream_io.h"
#include "platform/stream.h"

namespace {
struct Ctx {
    Ctx(TStream& st, const TDecoderReport& r, int m)
        : s(st), report(r), minSize(m), clear(1 << m), end(clear + 1), width(m + 1), limit(2 << m),
          slot(clear + 2) {}
    TStream& s;
    const TDecoderReport& report;
    int minSize, clear, end, width, limit, slot, first = 0, prev = 0;
    int prefix[4096], suffix[4096];
    std::vector<int> stack;
    uint8_t buf[2 + 255 + 2] = {};
    int bitpos = 0, bitend = 0, bytes = 2;
    bool firstCall = true, term = false;

    int ReadCode() {
        if (firstCall) {
            firstCall = false;
            return clear;
        }
        if (bitpos + width >= bitend) {
            if (term) {
                if (bitpos >= bitend)
                    report(GIFMessages::BitBufferUnderrun);
                return -1;
            }
            buf[0] = buf[bytes - 2];
            buf[1] = buf[bytes - 1];
            uint8_t size;
            if (!TryReadByte(s, size))
                return -1;
            if (size == 0)
                term = true;
            else {
                int64_t left = s.Size() - s.Position();
                if (left < size) {
                    report(GIFMessages::PrematureEnd);
                    size = static_cast<uint8_t>(left & 0xFF);
                }
                if (size)
                    ReadExact(s, buf + 2, size);
            }
            bytes = 2 + size;
            bitpos = bitpos - bitend + 16;
            bitend = bytes * 8;
        }
        uint32_t v = 0;
        for (int i = bitpos / 8, k = 0; i <= (bitpos + width) / 8; ++i, ++k)
            v |= uint32_t(buf[i]) << (8 * k);
        v >>= bitpos % 8;
        v &= (1u << width) - 1;
        bitpos += width;
        return int(v);
    }
    int Next() {
        if (!stack.empty()) {
            int v = stack.back();
            stack.pop_back();
            return v;
        }
        int c = ReadCode();
        if (c < 0)
            return c;
        if (c == clear) {
            for (int i = 0; i < clear; ++i) {
                prefix[i] = 0;
                suffix[i] = i;
            }
            for (int i = clear; i < 4096; ++i) {
                prefix[i] = 0;
                suffix[i] = 0;
            }
            width = minSize + 1;
            limit = 2 * clear;
            slot = clear + 2;
            stack.clear();
            do {
                c = ReadCode();
            } while (c == clear);
            first = prev = c;
            return c;
        }
        if (c == end) {
            if (!term) {
                uint8_t size;
                while (TryReadByte(s, size) && size != 0)
                    SkipBytes(s, size);
            }
            return -2;
        }
        const int incoming = c;
        if (c >= slot) {
            stack.push_back(first);
            c = prev;
        }
        while (c >= clear) {
            if (stack.size() >= 8192)
                throw GIFException(GIFMessages::CircularTableEntry);
            stack.push_back(suffix[c]);
            if (prefix[c] == c)
                throw GIFException(GIFMessages::CircularTableEntry);
            c = prefix[c];
        }
        first = suffix[c];
        stack.push_back(first);
        if (slot <= 4095) {
            prefix[slot] = prev;
            suffix[slot] = first;
            ++slot;
            if (slot >= limit && limit <= 4095) {
                limit *= 2;
                ++width;
            }
        }
        prev = incoming;
        int v = stack.back();
        stack.pop_back();
        return v;
    }
};
} // namespace

void DecodeLZWPixels(TStream& Stream, uint8_t* Pixels, int Width, int Height, bool Interlaced,
                     const TDecoderReport& Report) {
    uint8_t minSize;
    if (!TryReadByte(Stream, minSize))
        return;
    if (minSize >= 12)
        return;
    auto ctx = std::make_unique<Ctx>(Stream, Report, minSize);
    int y = 0, step = 8, pass = 0;
    bool stop = false;
    for (int row = 0; row < Height && !stop; ++row) {
        int ry = Interlaced ? y : row;
        for (int x = 0; x < Width; ++x) {
            int v = ctx->Next();
            if (v < 0) {
                stop = true;
                break;
            }
            Pixels[int64_t(ry) * Width + x] = uint8_t(v);
        }
        if (Interlaced) {
            y += step;
            while (y >= Height) {
                if (pass > 0)
                    step /= 2;
                ++pass;
                y = step / 2;
                if (pass > 4)
                    break;
            }
        }
    }
    ctx->Next();
}
