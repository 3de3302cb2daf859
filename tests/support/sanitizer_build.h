#pragma once

// Whether this test program was built with AddressSanitizer, whose allocator replaces the C
// library's: its peaks run higher and the C library's heap settings do not reach it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOVO_TEST_ADDRESS_SANITIZER 1
#endif

#ifdef KOVO_TEST_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
