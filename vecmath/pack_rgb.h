#pragma once
// PACKRGB and PACKRGBA: 0xAARRGGBB colours by VECRGB's rule. Float channels (0.0 to 1.0) pass
// through unchanged; byte channels (0 to 255) are divided by 255 first, which comes back exact for
// every byte value. PACKRGB sets alpha 255.
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/vector_types.h"

inline uint32_t PACKRGB(float r, float g, float b) {
  const VEC3 c(r, g, b);
  return vecmath_rules::packColour(c.data(), VEC3::COUNT);
}

inline uint32_t PACKRGBA(float r, float g, float b, float a) {
  const VEC4 c(r, g, b, a);
  return vecmath_rules::packColour(c.data(), VEC4::COUNT);
}

inline uint32_t PACKRGB(uint8_t r, uint8_t g, uint8_t b) {
  return PACKRGB(r / 255.0f, g / 255.0f, b / 255.0f);
}

inline uint32_t PACKRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return PACKRGBA(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// Other arithmetic arguments (int literals, doubles): all integers take the byte form, anything with a
// floating-point channel the float form. Without these, PACKRGB(255, 0, 255) would be ambiguous.
template <class R, class G, class B>
  requires std::is_arithmetic_v<R> && std::is_arithmetic_v<G> && std::is_arithmetic_v<B>
inline uint32_t PACKRGB(R r, G g, B b) {
  if constexpr (std::integral<R> && std::integral<G> && std::integral<B>)
    return PACKRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  else
    return PACKRGB(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

template <class R, class G, class B, class A>
  requires std::is_arithmetic_v<R> && std::is_arithmetic_v<G> && std::is_arithmetic_v<B> &&
           std::is_arithmetic_v<A>
inline uint32_t PACKRGBA(R r, G g, B b, A a) {
  if constexpr (std::integral<R> && std::integral<G> && std::integral<B> && std::integral<A>)
    return PACKRGBA(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                    static_cast<uint8_t>(a));
  else
    return PACKRGBA(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
}
