# Turns a text file into a C++ source that defines kStringTableTsv with its bytes.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT}.tmp
  "// Generated from strings.tsv; edit that file instead.\n"
  "#include <cstddef>\n"
  "extern const char kStringTableTsv[];\n"
  "extern const std::size_t kStringTableTsvSize;\n"
  "const char kStringTableTsv[] = {${bytes} '\\0'};\n"
  "const std::size_t kStringTableTsvSize = sizeof(kStringTableTsv) - 1;\n")
file(RENAME ${OUT}.tmp ${OUT})
