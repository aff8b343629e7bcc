// A field that one thread replaces while others read it: one reference, written and read
// whole. Null until first stored.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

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

// Appends to a list that readers load whole: a new list replaces the old one.
template <class T>
void Append(AtomicRef<std::vector<T>>& list, const T& item) {
    list.Update([&](const std::shared_ptr<const std::vector<T>>& old) {
        auto grown = old ? std::make_shared<std::vector<T>>(*old) : std::make_shared<std::vector<T>>();
        grown->push_back(item);
        return std::shared_ptr<const std::vector<T>>(std::move(grown));
    });
}

}  // namespace zentro::video
