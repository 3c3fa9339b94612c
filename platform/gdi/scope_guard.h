// Undo steps for the front's multi-step operations: the action runs when the scope is left
// by an exception, unless the operation completed and dismissed it.
#pragma once

#include <utility>

namespace kt739::gdi {

template <class Undo> class undo_on_failure {
  public:
    explicit undo_on_failure(Undo undo) : undo_(std::move(undo)) {}
    ~undo_on_failure() {
        if (armed_) {
            undo_();
        }
    }
    undo_on_failure(const undo_on_failure&) = delete;
    undo_on_failure& operator=(const undo_on_failure&) = delete;

    void dismiss() { armed_ = false; }

  private:
    Undo undo_;
    bool armed_ = true;
};

} // namespace kt739::gdi
