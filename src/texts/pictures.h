// Why a picture file is refused: the reason CannotLoadPicture shows after the
// file's name. Plain letters, as the messages they go into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace virelo::texts {

//----- any picture file
inline constexpr const char* kPictureFileEmpty = "el archivo esta vacio";
// The reasons in this header are fragments: lower case, no "ERROR:" in front and no full stop,
// because CannotLoadPicture supplies the opening. For a file logo.bmp this one ends up as: ERROR:
// No se puede cargar la imagen "logo.bmp": error de lectura. A capital or a prefix added here
// would land in the middle of that sentence.
inline constexpr const char* kPictureReadError = "error de lectura";
inline constexpr const char* kPictureTruncated = "el archivo esta truncado";
inline constexpr const char* kPictureNotAFile = "no es un archivo";
inline constexpr const char* kPictureNoExtension = "el nombre del archivo no tiene extension de imagen";
// The dot is written here, so the extension is passed without one: "xyz" gives "(.xyz)", while
// ".xyz" would give "(..xyz)". An empty extension would leave a bare "(.)"; kPictureNoExtension
// words that case.
inline std::string UnknownPictureExtension(const std::string& extension) {
  return "extension de imagen desconocida (." + extension + ")";
}
// The same opening words as PictureTooLarge, for use where there are no measurements to quote.
inline constexpr const char* kPictureTooLarge = "la imagen es demasiado grande";
// The limit is printed as one total beside the two sides, not as a limit for each side: 300, 200
// and 50000 give "(300 x 200 pixeles; como maximo 50000)". The digits come out plain, with no
// thousands separators.
inline std::string PictureTooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  return "la imagen es demasiado grande (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixeles; como maximo " + std::to_string(maxPixels) + ")";
}
inline constexpr const char* kPictureDataDamaged = "los datos de la imagen estan danados";
inline constexpr const char* kUnsupportedPixelFormat = "formato de pixel no admitido";

//----- bitmaps and icons
inline constexpr const char* kNotABitmap = "no es un mapa de bits de Windows";
inline constexpr const char* kBitmapHeaderDamaged = "la cabecera del mapa de bits esta danada";
inline constexpr const char* kBitmapNoPixels = "el mapa de bits no tiene pixeles";
inline std::string UnsupportedBitDepth(std::uint32_t bits) {
  return "profundidad de color no admitida (" + std::to_string(bits) + " bits por pixel)";
}
inline constexpr const char* kEncodedInsideBitmap = "no se admiten datos JPEG o PNG dentro de un mapa de bits";
inline constexpr const char* kColourTableTooLarge =
    "la tabla de colores tiene mas colores de los que admite la profundidad de color";
inline constexpr const char* kColourTablePastEnd = "la tabla de colores pasa del final del archivo";
inline constexpr const char* kNotAnIcon = "no es un archivo de icono";
inline constexpr const char* kIconNoImage = "el archivo de icono no contiene ninguna imagen";
inline constexpr const char* kIconTooLarge = "el archivo de icono es demasiado grande";
inline constexpr const char* kIconPngDamaged = "la imagen PNG del icono esta danada";
inline constexpr const char* kIconImageDamaged = "una imagen del icono esta danada";
inline constexpr const char* kIconImageNoPixels = "una imagen del icono no tiene pixeles";

//----- PNG and JPEG
inline constexpr const char* kNotPngOrJpeg = "no es una imagen PNG ni JPEG";
// Both figures are whole bytes, printed without scaling. The 64-bit parameters keep a size beyond
// 4 GiB intact: 5000000000 appears as it is instead of wrapping around.
inline std::string EncodedTooLarge(std::uint64_t fileSize, std::uint64_t maxBytes) {
  return "el archivo es demasiado grande para una imagen PNG o JPEG (" + std::to_string(fileSize) +
         " bytes; como maximo " + std::to_string(maxBytes) + ")";
}
inline constexpr const char* kNotAPng = "no es una imagen PNG";
inline constexpr const char* kPngHeaderDamaged = "la cabecera PNG esta danada";
inline constexpr const char* kPngDataDamaged = "los datos PNG estan danados";
inline constexpr const char* kNotAJpeg = "no es una imagen JPEG";
inline constexpr const char* kJpegDataDamaged = "los datos JPEG estan danados";
inline constexpr const char* kJpegHeaderDamaged = "la cabecera JPEG esta danada";
inline constexpr const char* kJpegNoSize = "la cabecera JPEG no indica el tamano";
inline constexpr const char* kUnsupportedJpegCoding =
    "codificacion JPEG no admitida (sin perdida, jerarquica o aritmetica)";
inline std::string UnsupportedJpegPrecision(unsigned bits) {
  return "precision JPEG no admitida (" + std::to_string(bits) + " bits)";
}
inline std::string UnsupportedJpegColours(unsigned components) {
  return "colores JPEG no admitidos (" + std::to_string(components) + " componentes)";
}

//----- metafiles
inline std::string MetafileTooLarge(std::uint64_t fileSize, std::uint64_t maxBytes) {
  // Size first, limit second, both in bytes; swapped arguments would still compile, as the two
  // have the same type.
  return "el archivo es demasiado grande para un metarchivo (" + std::to_string(fileSize) + " bytes; como maximo " +
         std::to_string(maxBytes) + ")";
}
inline constexpr const char* kNotAWmf = "no es un metarchivo de Windows";
inline constexpr const char* kNotAnEmf = "no es un metarchivo mejorado";
inline constexpr const char* kMetafileHeaderDamaged = "la cabecera del metarchivo esta danada";
inline constexpr const char* kMetafileRecordDamaged = "un registro del metarchivo esta danado";
inline constexpr const char* kMetafileNoSize = "el metarchivo no tiene tamano";
// The argument is the limit itself, not the count that went past it: 16 reads "mas de 16 objetos a
// la vez".
inline std::string MetafileTooManyObjects(std::size_t slots) {
  return "el metarchivo mantiene mas de " + std::to_string(slots) + " objetos a la vez";
}
// The number must already be in MiB, unlike the byte counts MetafileTooLarge takes, since only the
// unit is added here: 64 gives "mas de 64 MiB de registros".
inline std::string MetafileTooManyRecords(std::uint64_t mebibytes) {
  return "el metarchivo dibuja mas de " + std::to_string(mebibytes) + " MiB de registros";
}

//----- the system's decoders
// The library's own reason (a name it lacks) or the loader's, as the system gives it.
inline std::string BitmapDecoderMissing(const std::string& library, const std::string& why) {
  // The second argument closes the sentence after the colon, so it has to be a fragment too. With
  // library "abc" and DecoderLacks("f") the text ends in "(abc): le falta f".
  return "no se puede cargar el decodificador de mapas de bits (" + library + "): " + why;
}
// Has no subject of its own; it reads properly only behind a text that has already named the
// library.
inline std::string DecoderLacks(const std::string& name) { return "le falta " + name; }
inline constexpr const char* kDecoderNotFound = "no se encuentra";
inline constexpr const char* kNoDecoderForFormat = "no hay decodificador para el formato";
inline constexpr const char* kNoPictureDeviceContext = "no hay contexto de dispositivo para la imagen";
inline constexpr const char* kPictureDecoderNotStarted = "no se puede iniciar el decodificador de imagenes";
inline constexpr const char* kNoPictureDecoder =
    "no hay decodificador de imagenes (Windows Imaging Component) en este sistema";

}  // namespace virelo::texts
