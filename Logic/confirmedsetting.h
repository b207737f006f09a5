#pragma once

#include <functional>
#include <optional>
#include <utility>

// A setting as the instrument confirmed it, or empty while that is not known, that tells a
// follower each time it is set or forgotten. The faces that only follow what the instrument
// holds (the metrics) then follow every place that learns or forgets it, without each of those
// places having to remember to tell them. Reads as the std::optional it holds.
template<typename T> class ConfirmedSetting
{
public:
    using Follower = std::function<void(const std::optional<T> &)>;

    void follow(Follower follower)
    {
        followed = std::move(follower);
        tell();
    }

    ConfirmedSetting &operator=(const std::optional<T> &value)
    {
        held = value;
        tell();
        return *this;
    }
    ConfirmedSetting &operator=(const T &value) { return *this = std::optional<T>(value); }
    void reset() { *this = std::optional<T>(); }

    bool has_value() const { return held.has_value(); }
    explicit operator bool() const { return held.has_value(); }
    const T &operator*() const { return *held; }
    const T *operator->() const { return &*held; }
    operator const std::optional<T> &() const { return held; }

private:
    void tell() const
    {
        if (followed)
            followed(held);
    }

    std::optional<T> held;
    Follower followed;
};
