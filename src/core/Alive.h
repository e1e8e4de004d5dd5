#pragma once
// A guard for callbacks handed to ports: an answer that arrives after its receiver is gone
// is dropped instead of touching freed memory.
#include <memory>
#include <utility>

namespace vantor::core {

// Wraps callbacks so that they run only while the owner of this guard lives.
class Alive {
public:
    template <class F>
    auto guard(F f) const
    {
        return [life = std::weak_ptr<char>(life_), f = std::move(f)](auto&&... args) mutable {
            if (!life.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace vantor::core
