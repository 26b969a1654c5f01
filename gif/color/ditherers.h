// Ditherers: walk the rows of a picture in serpentine order (left to right first), choose a palette
// index for every pixel through a colour lookup and, except for the nearest-colour engine, spread
// the difference between the wanted and the chosen colour over pixels not yet visited.
//
// The ditherers are templates on the concrete lookup type and their operations are not virtual:
// the per-pixel call compiles down to inline arithmetic plus the lookup. Use them by their own
// type (a reduction picks the instantiation once, outside its pixel loop).
//
// Use: for each row, call DitherPixel (or SkipPixel) Width times, storing each index at the
// column Column() had before the call, then NextRow().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

// Rows of accumulated error, red, green and blue side by side per column, with Margin columns of
// slack on both sides so that spreading at the picture's edges needs no test.
class TErrorRows {
public:
    static constexpr int MaxRows = 4;

    TErrorRows(int Count, int Width, int Margin);

    // Entries of row i (0 = the row being walked), pointing at column 0.
    int32_t* Row(int Index) const { return rows_[Index]; }
    // Clears row 0 and makes it the last row; row 1 becomes row 0.
    void Rotate();

private:
    std::unique_ptr<int32_t[]> storage_;
    std::array<int32_t*, MaxRows> rows_ = {};
    int count_;
    int stride_; // entries per row, margins included
    int margin_;
};

// Nearest colour, no error spread; also the base holding the walk.
template <class TLookup> class TDitherEngine {
public:
    TDitherEngine(TLookup& Lookup, int Width) : lookup_(Lookup), width_(Width) {}

    TLookup& Lookup() const { return lookup_; }
    int Width() const { return width_; }
    // +1 on left-to-right rows, -1 on right-to-left rows.
    int Direction() const { return direction_; }
    // Column of the next pixel.
    int Column() const { return column_; }

    uint8_t DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue) {
        column_ += direction_;
        return lookup_.LookupColor(Red, Green, Blue);
    }
    void SkipPixel() { column_ += direction_; }
    void NextRow() { Turn(); }

protected:
    void Turn() {
        direction_ = -direction_;
        column_ = direction_ > 0 ? 0 : width_ - 1;
    }

    static int Clamp(int Value) { return Value < 0 ? 0 : (Value > 255 ? 255 : Value); }

    TLookup& lookup_;
    int width_;
    int direction_ = 1;
    int column_ = 0;
};

// Floyd-Steinberg in integer arithmetic, errors kept at 16 times their size: 7/16 of a pixel's
// error goes to the next pixel, 3/16, 5/16 and 1/16 below it (behind, under, ahead). A single
// error row serves both rows: the entry under the pixel holds the error the row above left for
// it, and once read, the entry behind it is overwritten with the error for the row below; the
// terms not yet written are carried in running sums. A skipped pixel leaves the row and the sums
// as they are, so its neighbours' error passes over it.
template <class TLookup> class TFloydSteinbergDitherer : public TDitherEngine<TLookup> {
    using Base = TDitherEngine<TLookup>;

public:
    TFloydSteinbergDitherer(TLookup& Lookup, int Width)
        : Base(Lookup, Width), errors_(1, Width, 1) {}

    uint8_t DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue) {
        int32_t* under = errors_.Row(0) + this->column_ * 3;
        const int red = Correct(Red, under[0], ahead_[0]);
        const int green = Correct(Green, under[1], ahead_[1]);
        const int blue = Correct(Blue, under[2], ahead_[2]);
        auto chosenRed = static_cast<uint8_t>(red);
        auto chosenGreen = static_cast<uint8_t>(green);
        auto chosenBlue = static_cast<uint8_t>(blue);
        const uint8_t index = this->lookup_.LookupColor(chosenRed, chosenGreen, chosenBlue);
        int32_t* behind = under - this->direction_ * 3;
        Spread(behind, 0, red - chosenRed);
        Spread(behind, 1, green - chosenGreen);
        Spread(behind, 2, blue - chosenBlue);
        this->column_ += this->direction_;
        return index;
    }

    // Moves on one column, keeping the running sums for the next pixel.
    void SkipPixel() { this->column_ += this->direction_; }

    void NextRow() {
        int32_t* behind = errors_.Row(0) + (this->column_ - this->direction_) * 3;
        for (int c = 0; c < 3; ++c) {
            behind[c] = pendingBehind_[c];
            pendingBehind_[c] = previousError_[c] = ahead_[c] = 0;
        }
        this->Turn();
    }

private:
    static int Correct(int Channel, int32_t Under, int32_t Ahead) {
        // Truncating division, as the sums may be negative.
        return Base::Clamp(Channel + (Under + Ahead + 8) / 16);
    }

    void Spread(int32_t* Behind, int C, int32_t Error) {
        Behind[C] = pendingBehind_[C] + Error * 3;
        pendingBehind_[C] = previousError_[C] + Error * 5;
        previousError_[C] = Error;
        ahead_[C] = Error * 7;
    }

    TErrorRows errors_;
    int32_t ahead_[3] = {};         // 7 x the previous pixel's error, for this pixel
    int32_t pendingBehind_[3] = {}; // the row below, behind this pixel, still missing 3 x error
    int32_t previousError_[3] = {}; // the previous pixel's error, 1/16 of it due under this pixel
};

// One weight of an error-diffusion matrix: Row 0 is the row being walked, Offset counts columns
// in the walking direction (negative: behind).
struct TDiffusionWeight {
    int Row;
    int Offset;
    int Weight;
};

struct TStuckiMatrix {
    static constexpr int Rows = 3;
    static constexpr int Margin = 2;
    static constexpr int Divisor = 42;
    static constexpr TDiffusionWeight Weights[] = {
        {0, 1, 8},  {0, 2, 4},                                   //
        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}, //
        {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
};

struct TSierraMatrix {
    static constexpr int Rows = 3;
    static constexpr int Margin = 2;
    static constexpr int Divisor = 32;
    static constexpr TDiffusionWeight Weights[] = {{0, 1, 5},  {0, 2, 3}, //
                                                   {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
                                                   {1, 1, 4},  {1, 2, 2}, //
                                                   {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
};

struct TJaJuNiMatrix {
    static constexpr int Rows = 3;
    static constexpr int Margin = 2;
    static constexpr int Divisor = 48;
    static constexpr TDiffusionWeight Weights[] = {
        {0, 1, 7},  {0, 2, 5},                                   //
        {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3}, //
        {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
};

struct TSteveArcheMatrix {
    static constexpr int Rows = 4;
    static constexpr int Margin = 3;
    static constexpr int Divisor = 200;
    static constexpr TDiffusionWeight Weights[] = {
        {0, 2, 32},                                       //
        {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, //
        {2, -2, 12}, {2, 0, 26},  {2, 2, 12},             //
        {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
};

struct TBurkesMatrix {
    static constexpr int Rows = 2;
    static constexpr int Margin = 2;
    static constexpr int Divisor = 32;
    static constexpr TDiffusionWeight Weights[] = {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4},
                                                   {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
};

// Error diffusion with a matrix: the error accumulated at a pixel, divided by the matrix's divisor
// and rounded (truncating toward zero after adding half the divisor), corrects the pixel; the
// difference to the chosen colour is spread by the weights, mirrored on right-to-left rows.
template <class TLookup, class TMatrix>
class TErrorDiffusionDitherer : public TDitherEngine<TLookup> {
    using Base = TDitherEngine<TLookup>;

public:
    TErrorDiffusionDitherer(TLookup& Lookup, int Width)
        : Base(Lookup, Width), errors_(TMatrix::Rows, Width, TMatrix::Margin) {}

    uint8_t DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue) {
        const int at = this->column_ * 3;
        const int32_t* accumulated = errors_.Row(0) + at;
        const int red = Correct(Red, accumulated[0]);
        const int green = Correct(Green, accumulated[1]);
        const int blue = Correct(Blue, accumulated[2]);
        auto chosenRed = static_cast<uint8_t>(red);
        auto chosenGreen = static_cast<uint8_t>(green);
        auto chosenBlue = static_cast<uint8_t>(blue);
        const uint8_t index = this->lookup_.LookupColor(chosenRed, chosenGreen, chosenBlue);
        const int step = this->direction_ * 3;
        Spread(at, step, 0, red - chosenRed);
        Spread(at, step, 1, green - chosenGreen);
        Spread(at, step, 2, blue - chosenBlue);
        this->column_ += this->direction_;
        return index;
    }

    void SkipPixel() { this->column_ += this->direction_; }

    void NextRow() {
        errors_.Rotate();
        this->Turn();
    }

private:
    static int Correct(int Channel, int32_t Accumulated) {
        // Rounded by adding half the divisor, then truncated toward zero.
        return Base::Clamp(Channel + (Accumulated + TMatrix::Divisor / 2) / TMatrix::Divisor);
    }

    void Spread(int At, int Step, int C, int32_t Error) {
        if (Error == 0)
            return;
        for (const TDiffusionWeight& weight : TMatrix::Weights)
            errors_.Row(weight.Row)[At + weight.Offset * Step + C] += Error * weight.Weight;
    }

    TErrorRows errors_;
};

template <class TLookup> using TStuckiDitherer = TErrorDiffusionDitherer<TLookup, TStuckiMatrix>;
template <class TLookup> using TSierraDitherer = TErrorDiffusionDitherer<TLookup, TSierraMatrix>;
template <class TLookup> using TJaJuNiDitherer = TErrorDiffusionDitherer<TLookup, TJaJuNiMatrix>;
template <class TLookup>
using TSteveArcheDitherer = TErrorDiffusionDitherer<TLookup, TSteveArcheMatrix>;
template <class TLookup> using TBurkesDitherer = TErrorDiffusionDitherer<TLookup, TBurkesMatrix>;

// Where the channels of one pixel sit in a row of source bytes.
struct TPixelLayout {
    int BytesPerPixel;
    int RedOffset;
    int GreenOffset;
    int BlueOffset;
};

// Dithers Height rows through Ditherer: SourceRow(y) gives row y's pixels as Layout describes,
// TargetRow(y) the row of indices to fill, both counted from the top.
template <class TDitherer, class TSourceRow, class TTargetRow>
void DitherRows(TDitherer& Ditherer, int Height, const TPixelLayout& Layout,
                const TSourceRow& SourceRow, const TTargetRow& TargetRow) {
    const int width = Ditherer.Width();
    for (int y = 0; y < Height; ++y) {
        const uint8_t* source = SourceRow(y);
        uint8_t* target = TargetRow(y);
        for (int i = 0; i < width; ++i) {
            const int x = Ditherer.Column();
            const uint8_t* pixel = source + x * Layout.BytesPerPixel;
            target[x] = Ditherer.DitherPixel(pixel[Layout.RedOffset], pixel[Layout.GreenOffset],
                                             pixel[Layout.BlueOffset]);
        }
        Ditherer.NextRow();
    }
}
