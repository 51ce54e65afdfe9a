#pragma once
// Byte-level search helpers for the deck scanner. Positions are byte offsets; "not found" is the
// text's size, so a result can always be used as a bound.
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova::deck::scan {

// True when `text` holds `word` at `at`, ASCII letters compared without regard to case. `word`
// must be ASCII and already lower case; every other byte must be equal.
inline bool equals_folded_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  const char* p = text.data() + at;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char w = word[i];
    const char c = p[i];
    if (w >= 'a' && w <= 'z') {
      if ((c | 0x20) != w) return false;
    } else if (c != w) {
      return false;
    }
  }
  return true;
}

// The first position at or after `from` holding byte `c`, or text.size(). Markup has a "<" every
// few dozen bytes, so the next 32 bytes are tried inline before the library's memchr, whose call
// costs more than such a short search.
inline std::size_t find_byte(std::string_view text, std::size_t from, char c) {
  const std::size_t n = text.size();
  if (from >= n) return n;
#if defined(__SSE2__)
  if (n - from >= 32) {
    const __m128i needle = _mm_set1_epi8(c);
    const char* p = text.data() + from;
    const auto lo = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle)));
    const auto hi = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), needle)));
    const unsigned mask = lo | (hi << 16);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    from += 32;
  }
#endif
  const void* hit = std::memchr(text.data() + from, static_cast<unsigned char>(c), n - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : n;
}

// The first position at or after `from` holding a "<" whose next byte, folded to lower case the
// ASCII way (b | 0x20), is `a` or `b`; or text.size(). A filter for tag searches: the caller
// checks the whole word, so a stray match of the folding (0x0F for "/") costs only time.
inline std::size_t find_tag_start(std::string_view text, std::size_t from, char a, char b) {
  const std::size_t n = text.size();
  std::size_t p = from;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  while (p < n && n - p >= 17) {
    const char* q = text.data() + p;
    const __m128i is_lt = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), lt);
    if (_mm_movemask_epi8(is_lt) == 0) {
      p = find_byte(text, p + 16, '<');  // a stretch without markup: let memchr skip it
      continue;
    }
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1)), fold);
    const __m128i hit =
        _mm_and_si128(is_lt, _mm_or_si128(_mm_cmpeq_epi8(next, va), _mm_cmpeq_epi8(next, vb)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(mask));
    p += 16;
  }
#endif
  for (; p + 1 < n; ++p) {
    const char next = static_cast<char>(text[p + 1] | 0x20);
    if (text[p] == '<' && (next == a || next == b)) return p;
  }
  return n;
}

// The first position at or after `from` where `word` (ASCII, lower case, beginning with "<" and
// at least two bytes long) is found with ASCII letters folded, or text.size().
inline std::size_t find_folded(std::string_view text, std::size_t from, std::string_view word) {
  for (std::size_t p = find_tag_start(text, from, word[1], word[1]); p < text.size();
       p = find_tag_start(text, p + 1, word[1], word[1])) {
    if (equals_folded_at(text, p, word)) return p;
  }
  return text.size();
}

// The first position at or after `from` where `word` is found exactly, or text.size().
inline std::size_t find_exact(std::string_view text, std::size_t from, std::string_view word) {
  if (from >= text.size()) return text.size();
  const void* hit = memmem(text.data() + from, text.size() - from, word.data(), word.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
}

// Remembers the answer of one "first occurrence at or after q" search. The answer `at` for a query
// `from` also answers every query between the two, since nothing occurs in [from, at); a query
// outside that range searches again.
class NextOccurrence {
 public:
  template <class Find>
  std::size_t get(std::size_t q, Find&& find) {
    if (q < from_ || q > at_) {
      from_ = q;
      at_ = find(q);
    }
    return at_;
  }

 private:
  std::size_t from_ = 1;  // from_ > at_: nothing remembered yet
  std::size_t at_ = 0;
};

}  // namespace kestrova::deck::scan
