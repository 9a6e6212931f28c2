# cmake -DIN=<word list> -DOUT=<C++ file> -P embed_words.cmake
# Writes the words of a dice word list ("11111<TAB>abacus" a line) as one C++ string of
# words each ended by a line feed.
file(STRINGS "${IN}" lines)
set(words "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9]+\t" "" word "${line}")
  if(NOT word MATCHES "^[a-z-]+$")
    message(FATAL_ERROR "unexpected word list line: ${line}")
  endif()
  string(APPEND words "${word}\n")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} by embed_words.cmake.\n"
  "// The EFF Long Wordlist, (c) 2016 Electronic Frontier Foundation, CC BY 3.0 US;\n"
  "// see src/wordlist/LICENSE.txt.\n"
  "extern const char kPassphraseWordsText[];\n"
  "const char kPassphraseWordsText[] = R\"WORDS(${words})WORDS\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
