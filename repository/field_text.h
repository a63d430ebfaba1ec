// The rule by which texts from the desktop (typed, copied, imported) become
// the bytes of the data files' fixed-width fields, and back, keeping every
// character.
//
// The fields hold Windows-1252 bytes, which other copies of the program read
// as they are. A character that 1252 cannot hold is written as the numeric
// character reference "&#xHHHH;" (upper-case hex, at least four digits):
// "Привет" is stored as "&#x41F;&#x440;..." with each reference padded to
// four digits, an emoji as "&#x1F600;". An '&' that would otherwise start
// such a reference is itself written "&#x0026;", so a typed "&#x41F;" comes
// back as typed; every other '&' stays a plain '&'. Decoding turns exactly
// these references back into characters and leaves all other bytes as 1252.
//
// A text that does not fit its field is cut after a whole character (a
// grapheme: a letter with its accents, an emoji with its modifiers), never
// inside a reference.
//
// Addresses are different: a browser must still open them, so an address
// with a character that 1252 cannot hold is stored in its standard ASCII form
// instead (UTF-8 percent-encoded in path, query and fragment, the host in its
// IDNA form), which opens the same page. Addresses that 1252 holds are stored
// as they are.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace vellico::platform {

struct EncodedField {
  std::string bytes;  // at most the field's width; not padded
  bool cut = false;   // true when part of the text did not fit
};

// The stored bytes of `text` for a STRING(width) field.
EncodedField encodeFieldText(const QString& text, std::size_t width);
// The same without a width: the whole text encoded.
std::string encodeFieldText(const QString& text);

// What a stored field shows: references decoded, the rest read as 1252,
// trailing blanks removed (a STRING's padding is not part of its text).
QString decodeFieldText(std::string_view stored);

// `stored` with the character of every reference in it lower-cased (and
// written as a 1252 byte when it has one), the other bytes as they are: for
// finding words with letter case ignored, as a byte-wise lower-casing does
// for the rest.
std::string lowerCaseReferences(std::string_view stored);

// The stored form of an address (no width: the caller decides what to do
// with one too long for its field, see cutStoredAddress). Leading and
// trailing white space is removed.
std::string encodeAddress(const QString& address);
// `stored` cut to at most `width` bytes without splitting a "%XX" escape.
std::string cutStoredAddress(std::string_view stored, std::size_t width);
// What a stored address shows: its bytes read as 1252, trailing blanks
// removed. The ASCII form is shown as it is stored, which is also what the
// browser is given.
QString decodeAddress(std::string_view stored);

// `stored` as encodeFieldText(decodeFieldText(stored)) gives it, in
// `scratch` when it differs (a reference, or a byte 1252 leaves undefined);
// most texts are their own form and come back as they are.
std::string_view canonicalFieldText(std::string_view stored, std::string& scratch);
// The same for an address: encodeAddress(decodeAddress(stored)).
std::string_view canonicalAddress(std::string_view stored, std::string& scratch);

// True when every character of `text` has a Windows-1252 byte.
bool fitsWindows1252(const QString& text);

}  // namespace vellico::platform
