// How a mended map is held: its lines by where each begins, and its
// changes held or passed on in the order of their lines.
#include <algorithm>
#include <utility>

#include "explain/fix/mend.h"

namespace explain::fix {

Lines::Lines(std::string_view data, bool cr_only) : data_(data), stop_(cr_only ? '\r' : '\n') {
    for (std::size_t begin = 0; begin < data.size();) {
        starts_.push_back(begin);
        const std::size_t end = data.find(stop_, begin);
        begin = end == std::string_view::npos ? data.size() : end + 1;
    }
    if (!starts_.empty()) starts_.push_back(data.size());
}

std::string_view Lines::usual_end(bool cr_only) const {
    if (cr_only) return "\r\n";
    std::size_t crlf = 0;
    std::size_t lf = 0;
    for (const Line line : *this) {
        crlf += line.end == "\r\n";
        lf += line.end == "\n";
    }
    return crlf > lf ? "\r\n" : "\n";
}

Line Lines::operator[](std::size_t at) const {
    const auto begin = static_cast<std::size_t>(starts_[at]);
    const auto next = static_cast<std::size_t>(starts_[at + 1]);
    Line line;
    line.text = data_.substr(begin, next - begin);
    // Only the last line may lack its line end; a CR before it, or at the
    // end of the data, is part of the line end.
    if (line.text.back() == stop_) {
        line.text.remove_suffix(1);
        line.end = stop_ == '\r' ? "\r" : "\n";
        if (stop_ == '\n' && !line.text.empty() && line.text.back() == '\r') {
            line.text.remove_suffix(1);
            line.end = "\r\n";
        }
    } else if (line.text.back() == '\r') {
        line.text.remove_suffix(1);
        line.end = "\r";
    }
    return line;
}

void Changes::push_back(Change change) {
    ++count_;
    guesses_ += !change.certain;
    if (!sink_) {
        held_.push_back(std::move(change));
        return;
    }
    if (!in_order_) {
        waiting_.push_back(std::move(change));
        return;
    }
    // Those that came before it and stand on its line or before go first,
    // as a stable sort would place them.
    std::stable_sort(waiting_.begin(), waiting_.end(),
                     [](const Change& one, const Change& two) { return one.line < two.line; });
    std::size_t passed = 0;
    while (passed < waiting_.size() && waiting_[passed].line <= change.line)
        sink_(waiting_[passed++]);
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(passed));
    sink_(change);
}

Change* Changes::held(Mend kind) {
    const auto found = std::find_if(held_.begin(), held_.end(),
                                    [kind](const Change& change) { return change.kind == kind; });
    return found == held_.end() ? nullptr : &*found;
}

void Changes::in_line_order() {
    in_order_ = true;
}

void Changes::finish() {
    const auto by_line = [](const Change& one, const Change& two) { return one.line < two.line; };
    std::stable_sort(held_.begin(), held_.end(), by_line);
    std::stable_sort(waiting_.begin(), waiting_.end(), by_line);
    for (const Change& change : waiting_)
        sink_(change);
    waiting_.clear();
}

}  // namespace explain::fix
