#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

// Everything a shadow map is drawn from, as bytes: the light's view, each caster's place and the
// state its draw reads. A map drawn again from an equal key comes out the same, so it is kept.
class ShadowMapKey {
public:
    void clear() { bytes_.clear(); }

    template <class T>
        requires std::is_trivially_copyable_v<T>
    void add(std::span<const T> values) {
        const auto* first = reinterpret_cast<const uint8_t*>(values.data());
        bytes_.insert(bytes_.end(), first, first + values.size_bytes());
    }

    template <class T>
        requires std::is_trivially_copyable_v<T>
    void add(const T& value) {
        add(std::span<const T>(&value, 1));
    }

    bool operator==(const ShadowMapKey&) const = default;

private:
    std::vector<uint8_t> bytes_;
};
