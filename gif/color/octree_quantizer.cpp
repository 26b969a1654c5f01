/*
 * Builds a palette from pixels by routing each colour down an octree whose leaves hold a pixel
 * count and channel sums, then reads the leaves back as mean colours. Nodes come from blocks of
 * 1024 and are recycled through a free list. That list is threaded through NextReducible, the same
 * field that chains non-leaf nodes into per-level reducible lists. AddColor inserts a pixel and
 * then calls ReduceTree until the leaf count is within the limit. ColorTable reads the palette as
 * it stands at that moment.
 */
#include "gif/color/octree_quantizer.h"

#include <cassert>

namespace {

constexpr int NodesPerBlock = 1024;

// Picks the child for Level from bit 7 - Level of each channel, with red as the high bit: for Red
// 0x80, Green 0x00, Blue 0xFF at level 0 the bits are 1, 0, 1, giving child 5.
int ChildIndex(uint8_t Red, uint8_t Green, uint8_t Blue, int Level) {
    const int shift = 7 - Level;
    return (((Red >> shift) & 1) << 2) | (((Green >> shift) & 1) << 1) | ((Blue >> shift) & 1);
}

} // namespace

TColorQuantizer::TColorQuantizer(int MaxColors) : maxColors_(MaxColors) {}

TOctreeNode* TColorQuantizer::NewNode(int Level) {
    TOctreeNode* node;
    // A recycled node is reset to defaults, since it still holds the sums and children it had
    // before it was freed.
    if (freeNodes_) {
        node = freeNodes_;
        freeNodes_ = node->NextReducible;
        *node = TOctreeNode();
    } else {
        // A new block is made only when none exists or the last one is full; nodes are not handed
        // back to the heap before the quantizer itself is destroyed.
        if (blocks_.empty() || blockUsed_ == NodesPerBlock) {
            blocks_.push_back(std::make_unique<TOctreeNode[]>(NodesPerBlock));
            blockUsed_ = 0;
        }
        node = &blocks_.back()[blockUsed_++];
    }
    // Nodes at depth ColorBits (8) are leaves and are counted. Every shallower node, the root
    // included, is pushed on the front of its level's reducible list, so ReduceTree takes the
    // newest one first.
    if (Level == ColorBits) {
        node->Leaf = true;
        ++leafCount_;
    } else {
        node->NextReducible = reducible_[Level];
        reducible_[Level] = node;
    }
    return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* Node) {
    Node->NextReducible = freeNodes_;
    freeNodes_ = Node;
}

void TColorQuantizer::AddToLeaf(TOctreeNode* Leaf, uint8_t Red, uint8_t Green, uint8_t Blue) {
    ++Leaf->PixelCount;
    Leaf->RedSum += Red;
    Leaf->GreenSum += Green;
    Leaf->BlueSum += Blue;
}

void TColorQuantizer::AddColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    const uint32_t color = RGBToColor(Red, Green, Blue);
    // A run of one colour ends in the same leaf and adds no leaf, so nothing is reduced.
    if (lastLeaf_ && color == lastColor_) {
        AddToLeaf(lastLeaf_, Red, Green, Blue);
        return;
    }
    if (!root_)
        root_ = NewNode(0);
    TOctreeNode* node = root_;
    // The walk ends at the first leaf, which may be a reduced node above level 8, so after
    // reductions several colours share one leaf.
    for (int level = 0; !node->Leaf; ++level) {
        TOctreeNode*& child = node->Children[ChildIndex(Red, Green, Blue, level)];
        if (!child)
            child = NewNode(level + 1);
        node = child;
    }
    AddToLeaf(node, Red, Green, Blue);
    lastLeaf_ = node;
    lastColor_ = color;
    // lastLeaf_ is cleared before each reduction because the reduction may free that leaf into the
    // free list. If ReduceTree finds nothing to fold, the loop stops with more leaves than
    // maxColors_.
    while (leafCount_ > maxColors_) {
        lastLeaf_ = nullptr;
        if (!ReduceTree())
            break;
    }
}

void TColorQuantizer::AddPixels(const uint8_t* Pixels, int Count, int RedOffset, int BlueOffset) {
    for (int i = 0; i < Count; ++i, Pixels += 3)
        AddColor(Pixels[RedOffset], Pixels[1], Pixels[BlueOffset]);
}

// Searches from level 7 upward for a non-empty list; level 0 is taken without a check, so a null
// there means nothing is left to reduce.
bool TColorQuantizer::ReduceTree() {
    int level = ColorBits - 1;
    while (level > 0 && !reducible_[level])
        --level;
    TOctreeNode* node = reducible_[level];
    if (!node)
        return false;
    reducible_[level] = node->NextReducible;
    node->NextReducible = nullptr;

    int children = 0;
    for (TOctreeNode*& child : node->Children) {
        if (!child)
            continue;
        // The deepest level with reducible nodes is being reduced, so every child is a leaf.
        assert(child->Leaf);
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        FreeNode(child);
        child = nullptr;
        ++children;
    }
    node->Leaf = true;
    // Each folded child removes one leaf and the node itself becomes one: three children take
    // leafCount_ down by 2.
    leafCount_ -= children - 1;
    return true;
}

void TColorQuantizer::CollectColors(const TOctreeNode* Node, std::vector<TColor>& Colors) {
    if (Node->Leaf) {
        const uint32_t count = Node->PixelCount;
        // A leaf holding no pixels yields colour 0.
        if (count == 0) {
            Colors.push_back(0);
            return;
        }
        // Channels are means truncated by integer division: two pixels of red 100 and 101 sum to
        // 201, giving 100.
        Colors.push_back(RGBToColor(static_cast<uint8_t>(Node->RedSum / count),
                                    static_cast<uint8_t>(Node->GreenSum / count),
                                    static_cast<uint8_t>(Node->BlueSum / count)));
        return;
    }
    for (const TOctreeNode* child : Node->Children) {
        if (child)
            CollectColors(child, Colors);
    }
}

std::vector<TColor> TColorQuantizer::ColorTable() const {
    std::vector<TColor> colors;
    // Reserves one slot per counted leaf, since each leaf gives one colour.
    colors.reserve(leafCount_);
    if (root_)
        CollectColors(root_, colors);
    return colors;
}
