// The Fenwick tree that finds a text's chunks (Text::Chunks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace explain::lsp {

// Sums of a sequence's first elements, and the element at which a sum is
// passed, each in log time (a Fenwick tree). A decrease wraps.
class Sums {
  public:
    void assign(const std::vector<uint64_t>& values) {
        tree_.assign(values.size() + 1, 0);
        for (std::size_t i = 1; i < tree_.size(); ++i) {
            tree_[i] += values[i - 1];
            const std::size_t parent = i + lowest_bit(i);
            if (parent < tree_.size()) tree_[parent] += tree_[i];
        }
    }
    void add(std::size_t at, uint64_t delta) {
        for (std::size_t i = at + 1; i < tree_.size(); i += lowest_bit(i))
            tree_[i] += delta;
    }
    // The sum of the elements before `at`.
    uint64_t before(std::size_t at) const {
        uint64_t sum = 0;
        for (std::size_t i = at; i > 0; i -= lowest_bit(i))
            sum += tree_[i];
        return sum;
    }
    // The first element with which the sum passes `sum`, and the sum before it.
    std::pair<std::size_t, uint64_t> find(uint64_t sum) const {
        std::size_t at = 0;
        uint64_t before = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < tree_.size() && before + tree_[at + step] <= sum) {
                at += step;
                before += tree_[at];
            }
        }
        return {at, before};
    }

  private:
    static std::size_t lowest_bit(std::size_t i) { return i & (~i + 1); }
    std::vector<uint64_t> tree_;  // from 1
};

}  // namespace explain::lsp
