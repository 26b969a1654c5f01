// Octree colour quantization: every colour added walks down a tree of 8 levels, one bit of each
// channel per level; leaves sum the colours reaching them. While there are more leaves than
// colours wanted, the newest reducible node of the deepest level folds its children into itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/color.h"

struct TOctreeNode {
    bool Leaf = false;
    uint32_t PixelCount = 0;
    // 64 bits so that a leaf can take any number of pixels of a picture within the size limits.
    uint64_t RedSum = 0;
    uint64_t GreenSum = 0;
    uint64_t BlueSum = 0;
    TOctreeNode* NextReducible = nullptr; // next node of the same level still to be reduced
    std::array<TOctreeNode*, 8> Children = {};
};

class TColorQuantizer {
public:
    static constexpr int ColorBits = 8;

    explicit TColorQuantizer(int MaxColors);
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    int MaxColors() const { return maxColors_; }
    int LeafCount() const { return leafCount_; }

    // Adds one pixel, then reduces the tree until it holds at most MaxColors leaves.
    void AddColor(uint8_t Red, uint8_t Green, uint8_t Blue);
    // Adds Count pixels stored as 3 bytes each; RedOffset and BlueOffset (0 or 2) say where red and
    // blue sit in the triple.
    void AddPixels(const uint8_t* Pixels, int Count, int RedOffset, int BlueOffset);

    // The leaves' mean colours (0x00BBGGRR) in depth-first order of child index.
    std::vector<TColor> ColorTable() const;

private:
    TOctreeNode* NewNode(int Level);
    void FreeNode(TOctreeNode* Node);
    bool ReduceTree();
    void AddToLeaf(TOctreeNode* Leaf, uint8_t Red, uint8_t Green, uint8_t Blue);
    static void CollectColors(const TOctreeNode* Node, std::vector<TColor>& Colors);

    TOctreeNode* root_ = nullptr;
    int leafCount_ = 0;
    int maxColors_;
    std::array<TOctreeNode*, ColorBits> reducible_ = {}; // per level, newest first

    // Node storage: nodes are recycled through a free list instead of going back to the heap, as a
    // picture makes and folds millions of them.
    std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
    TOctreeNode* freeNodes_ = nullptr; // linked through NextReducible
    int blockUsed_ = 0;

    // The leaf the last colour ended in, while no reduction has freed it since.
    TOctreeNode* lastLeaf_ = nullptr;
    uint32_t lastColor_ = 0;
};
