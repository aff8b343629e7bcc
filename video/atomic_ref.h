// A field that one thread replaces while others read it: one reference, written and read
// whole. Null until first stored.
#pragma once

#include <atomic>
#include <memory>

namespace zentro::video {

template <class T>
class AtomicRef {
public:
    std::shared_ptr<const T> Load() const { return ref_.load(std::memory_order_acquire); }
    T Value() const {
        const auto ref = Load();
        return ref ? *ref : T{};
    }
    void Store(std::shared_ptr<const T> value) { ref_.store(std::move(value), std::memory_order_release); }
    // Replaces the value with update(old) until no other writer came between.
    template <class F>
    void Update(F update) {
        auto old = ref_.load(std::memory_order_acquire);
        while (!ref_.compare_exchange_weak(old, update(old), std::memory_order_acq_rel)) {
        }
    }

private:
    std::atomic<std::shared_ptr<const T>> ref_;
};

}  // namespace zentro::video
