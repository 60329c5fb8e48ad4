// The bounded-displacement shuffle of the virtual video source: positions
// first..last of a list are shuffled so that no element ends more than a
// radius away from where it started.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace constr {

// The swap partners of one local shuffle. For every position i = first ..
// last in turn, the candidates are the positions b of first..last whose swap
// with i leaves both elements within the radius of their starting positions;
// one C-runtime rand() picks among them in increasing order of b.
//
// The candidates are counted and picked through a Fenwick tree in O(log n) per
// position instead of by a scan of the window, which would be quadratic for
// radii that grow with the list.
class LocalShufflePlan {
public:
    LocalShufflePlan(int first, int last, int radius);

    // Draws the partner of position i (i runs first .. last in order) and
    // records the swap.
    int swapPartner(int i);

private:
    // Whether the element at local position b may come to local position i:
    // its starting position lies within the radius of i. Only the elements
    // starting at i - radius and i + 1 + radius change this from one step to
    // the next, and only the two swapped ones within a step.
    bool isCandidate(int b, int i) const;
    void refresh(int b, int i);
    int prefix(int b) const;
    void add(int b, int delta);
    // The smallest local position whose prefix reaches `count`.
    int positionOfPrefix(int count) const;

    int first_;
    int radius_;
    int size_;
    // Local starting position of the element now at each local position, and
    // the reverse.
    std::vector<int> origin_;
    std::vector<int> where_;
    std::vector<char> candidate_;
    std::vector<int> tree_;
};

// Nothing happens when first >= last or radius <= 0; first and last must lie
// inside the list.
template <class T>
void localShuffle(std::vector<T>& list, int radius, int first, int last)
{
    if (first >= last || radius <= 0)
        return;
    LocalShufflePlan plan(first, last, radius);
    for (int i = first; i <= last; ++i) {
        const int partner = plan.swapPartner(i);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(partner)]);
    }
}

} // namespace constr
