/*
 * A Fenwick tree over local positions holds 1 where the element there may move to the current
 * step's position; swapPartner counts and picks among these flags, then updates the few that
 * change.
 */
#include "sequencing/localshuffle.h"

#include "platform/crand.h"

namespace constr {

LocalShufflePlan::LocalShufflePlan(int first, int last, int radius)
    // A radius beyond the list's length admits every position; capped, it
    // cannot overflow.
    : first_(first), radius_(std::min(radius, last - first + 1)), size_(last - first + 1), origin_(static_cast<size_t>(size_)),
      where_(static_cast<size_t>(size_)), candidate_(static_cast<size_t>(size_), 0),
      tree_(static_cast<size_t>(size_) + 1, 0)
{
    // Starts from the identity order, with every flag set for step 0.
    for (int b = 0; b < size_; ++b) {
        origin_[static_cast<size_t>(b)] = b;
        where_[static_cast<size_t>(b)] = b;
        refresh(b, 0);
    }
}

bool LocalShufflePlan::isCandidate(int b, int i) const
{
    const int origin = origin_[static_cast<size_t>(b)];
    return origin >= i - radius_ && origin <= i + radius_;
}

void LocalShufflePlan::refresh(int b, int i)
{
    // The tree changes only when the flag changes, so it always sums candidate_.
    const char now = isCandidate(b, i) ? 1 : 0;
    char& held = candidate_[static_cast<size_t>(b)];
    if (now != held) {
        add(b, now - held);
        held = now;
    }
}

int LocalShufflePlan::swapPartner(int position)
{
    const int i = position - first_;
    const int origin = origin_[static_cast<size_t>(i)];
    const int low = std::max(0, origin - radius_);
    const int high = std::min(size_ - 1, origin + radius_);
    // Candidates in the window low..high around the origin of the element at i. For example, with
    // one candidate below low (before = 1), candidates at 2, 4 and 5 and pick 1, the target prefix
    // 3 gives position 4.
    const int before = prefix(low - 1);
    const int count = prefix(high) - before;
    const unsigned pick = static_cast<unsigned>(crt::rand()) % static_cast<unsigned>(count);
    const int partner = positionOfPrefix(before + static_cast<int>(pick) + 1);

    std::swap(origin_[static_cast<size_t>(i)], origin_[static_cast<size_t>(partner)]);
    where_[static_cast<size_t>(origin_[static_cast<size_t>(i)])] = i;
    where_[static_cast<size_t>(origin_[static_cast<size_t>(partner)])] = partner;
    // The two swapped elements are tested again against step i.
    refresh(i, i);
    refresh(partner, i);

    // Step i + 1: the element starting at i - radius falls out of reach, the
    // one starting at i + 1 + radius comes into reach.
    if (i - radius_ >= 0)
        refresh(where_[static_cast<size_t>(i - radius_)], i + 1);
    if (i + 1 + radius_ < size_)
        refresh(where_[static_cast<size_t>(i + 1 + radius_)], i + 1);
    return partner + first_;
}

int LocalShufflePlan::prefix(int b) const
{
    int sum = 0;
    // Sums the flags of positions 0..b; b = -1 gives 0.
    for (int k = b + 1; k > 0; k -= k & -k)
        sum += tree_[static_cast<size_t>(k)];
    return sum;
}

void LocalShufflePlan::add(int b, int delta)
{
    for (int k = b + 1; k <= size_; k += k & -k)
        tree_[static_cast<size_t>(k)] += delta;
}

int LocalShufflePlan::positionOfPrefix(int count) const
{
    // Descends by powers of two to the last position whose prefix stays below count; the next one,
    // 0-based, is at.
    int at = 0;
    int step = 1;
    while (step * 2 <= size_)
        step *= 2;
    for (; step > 0; step /= 2) {
        const int next = at + step;
        if (next <= size_ && tree_[static_cast<size_t>(next)] < count) {
            at = next;
            count -= tree_[static_cast<size_t>(next)];
        }
    }
    return at;
}

} // namespace constr
