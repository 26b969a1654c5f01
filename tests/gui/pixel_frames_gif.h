// GIF files written byte by byte for the window's tests: frames of one pixel each, so that a test
// can say exactly which pixel every frame sets.
#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

struct TFrameSpec {
    TFrameSpec(int L, int T, int I, QByteArray C = {}, int D = 1, int W = 1)
        : Left(L), Top(T), Index(I), Comment(std::move(C)), Disposal(D), Delay(W) {}
    int Left;
    int Top;
    int Index;          // the colour index of its single pixel
    QByteArray Comment; // a comment extension before the frame, when not empty
    int Disposal;
    int Delay;
};

inline void PutWord(QByteArray& Bytes, int Value) {
    Bytes += char(Value & 0xFF);
    Bytes += char((Value >> 8) & 0xFF);
}

// A logical screen of Width x Height with a four-colour global table (black, red, green, blue)
// and one-pixel frames, by default kept on screen (disposal 1) for one hundredth.
inline QByteArray MakeGif(int Width, int Height, const std::vector<TFrameSpec>& Frames) {
    QByteArray bytes("GIF89a");
    PutWord(bytes, Width);
    PutWord(bytes, Height);
    bytes += char(0x81); // global table of 4 entries
    bytes += char(0);
    bytes += char(0);
    bytes += QByteArray::fromHex("000000ff000000ff000000ff");
    for (const TFrameSpec& frame : Frames) {
        if (!frame.Comment.isEmpty()) {
            bytes += QByteArray::fromHex("21fe");
            bytes += char(frame.Comment.size());
            bytes += frame.Comment;
            bytes += char(0);
        }
        // Graphic control: the frame's disposal and delay, no transparency.
        bytes += QByteArray::fromHex("21f904");
        bytes += char(frame.Disposal << 2);
        PutWord(bytes, frame.Delay);
        bytes += QByteArray::fromHex("0000");
        bytes += char(0x2C);
        PutWord(bytes, frame.Left);
        PutWord(bytes, frame.Top);
        PutWord(bytes, 1);
        PutWord(bytes, 1);
        bytes += char(0);
        // LZW, minimum code size 2: clear, the index, end of information.
        bytes += char(2);
        bytes += char(2);
        bytes += char(4 | (frame.Index << 3) | (1 << 6));
        bytes += char(1);
        bytes += char(0);
    }
    bytes += char(0x3B);
    return bytes;
}
