/*
 * Compiles the gzip stream templates for char once, matching the header's extern declarations.
 */
#include "core/utils/ZipStream.h"

namespace tesvara {

template class basic_zip_streambuf<char>;
template class basic_zip_ostream<char>;
template class basic_unzip_streambuf<char>;
template class basic_zip_istream<char>;

} // namespace tesvara
