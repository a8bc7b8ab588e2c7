#pragma once

#include <memory>

namespace lirune {

// Guards coroutines of objects that are not QObjects (QObjects use QPointer):
//
//   auto alive = _lifetime.guard();
//   co_await something;
//   if (!alive) co_return;   // the owner died while we were suspended
//
// The owner keeps a Lifetime member; its destruction (or end()) turns every
// guard handed out so far false.
class Lifetime {
public:
    class Guard {
    public:
        explicit operator bool() const { return !_flag.expired(); }
        bool alive() const { return !_flag.expired(); }

    private:
        friend class Lifetime;
        explicit Guard(std::weak_ptr<const int> f) : _flag(std::move(f)) {}
        std::weak_ptr<const int> _flag;
    };

    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    Guard guard() const { return Guard(_flag); }
    // Ends the lifetime early (dispose): every guard turns false.
    void end() { _flag.reset(); }
    bool ended() const { return !_flag; }

private:
    std::shared_ptr<const int> _flag = std::make_shared<const int>(0);
};

} // namespace lirune
