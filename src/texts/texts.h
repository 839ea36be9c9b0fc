// Every text the library shows people: message boxes, error reasons and the
// preview window's labels, in Spanish for the person at the till (the reasons
// a picture is refused are in texts/pictures.h). Messages keep to plain
// letters, without accents, as the oldest of them always have; the window's
// labels are UTF-8. The system's own reasons (strerror, FormatMessage) are
// appended as the system gives them. Hosts and tests compare some of them byte
// for byte, so they change here or nowhere, and docs/language.md lists them
// all. A leaf header: every layer may include it, and it includes nothing of
// ours.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace virelo::texts {

namespace detail {
// Joins the parts in order into one string of its own. The views are read only during the call, so
// temporaries such as Number(value) or std::to_string(line) can be listed directly: they live
// until the end of the full expression around the call. Do not store such a list for later use.
inline std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}
// Carries no leading blank, so the texts that end with it supply their own. Band 1 and item 3 give
// "(1 , 3)", with a blank on both sides of the comma.
inline std::string Position(std::int32_t band, std::int32_t item) {
  return "(" + std::to_string(band) + " , " + std::to_string(item) + ")";
}
}  // namespace detail

//----- the library's own refusals
inline constexpr std::string_view kNoPrinter = "ERROR: No hay impresora definida.";
inline constexpr std::string_view kPreviewOpen =
    "ERROR: No se puede iniciar otro informe mientras la vista previa esta abierta.";
inline constexpr std::string_view kNoDisplay =
    "ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.";
inline constexpr std::string_view kDisplayLost =
    "ERROR: Se perdio la conexion con la pantalla; la vista previa se cerro.";
// The name goes in bare, without parentheses: "PrintRep" gives "ERROR: PrintRep no se puede llamar
// mientras se muestra un mensaje."
inline std::string CalledWhileShowingMessage(std::string_view function) {
  return detail::Cat({"ERROR: ", function, " no se puede llamar mientras se muestra un mensaje."});
}
inline std::string BandNameInUse(std::string_view name) {
  return detail::Cat({"ERROR: El nombre de la banda ", name, " esta en uso!"});
}
inline std::string FieldNameInUse(std::string_view name) {
  return detail::Cat({"ERROR: El nombre del campo ", name, " esta en uso!"});
}

//----- sizes out of range (the limits are in engine/limits.h)
// As printf's %g writes it under the C locale, whatever locale the host set:
// a message never reads "0,5" on one till and "0.5" on the next. A NaN's sign
// (Pascal hosts pass one with it set) means nothing to the reader.
inline std::string Number(double value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, end.ptr);
}
inline std::string PaperOutOfRange(double width, double length, double maxMm) {
  return "ERROR: Tamano de papel fuera de rango: " + Number(width) + " x " + Number(length) +
         " (el ancho, mayor que 0, y el largo, 0 para un rollo, hasta " + Number(maxMm) + " mm)";
}
inline std::string SizeOutOfRange(std::string_view what, double value, double maxMm) {
  return detail::Cat({"ERROR: ", what, " fuera de rango: ", Number(value), " (de 0 a ", Number(maxMm), " mm)"});
}
inline std::string FontSizeOutOfRange(std::int32_t size, std::int32_t max) {
  return "ERROR: Tamano de fuente fuera de rango: " + std::to_string(size) + " (hasta " + std::to_string(max) +
         " puntos)";
}
inline std::string WidthOutOfRange(std::string_view what, std::int32_t width, std::int32_t max) {
  return detail::Cat(
      {"ERROR: ", what, " fuera de rango: ", std::to_string(width), " (de 0 a ", std::to_string(max), " pixeles)"});
}

//----- the data store
inline std::string NoSuchItem(std::int32_t band, std::int32_t item) {
  return "ERROR: Item no existe " + detail::Position(band, item);
}
inline std::string DetailNumberTooLarge(std::int32_t band, std::int32_t item) {
  return "ERROR: Banda o item mayor que 255 en un detalle " + detail::Position(band, item);
}
inline std::string ValueTooLong(std::uint32_t length, std::int32_t limit, std::int32_t band, std::int32_t item) {
  return "ERROR: Valor de " + std::to_string(length) + " bytes, mayor que " + std::to_string(limit) + " " +
         detail::Position(band, item);
}
inline std::string RecordTooLong(std::int32_t band, std::int32_t item) {
  return "ERROR: Registro con mas de 255 valores " + detail::Position(band, item);
}
// Records the report left unread because they came where their band cannot print.
inline std::string UnprintedRecords(std::int32_t count, std::int32_t band, std::int32_t record) {
  return "ERROR: " + std::to_string(count) + (count == 1 ? " registro no se imprimio" : " registros no se imprimieron") +
         ": el primero es el registro " + std::to_string(record) + " de la banda " + std::to_string(band) +
         ", que no puede imprimirse donde esta";
}

// A computed field's own value is the library's: the host cannot give it one.
inline std::string ComputedItem(std::int32_t band, std::int32_t item) {
  return "ERROR: Item calculado, no recibe valores " + detail::Position(band, item);
}
// The first value of a pass that a computed field could not read as a number.
inline std::string NotANumber(std::string_view value, std::string_view band, std::string_view item) {
  return detail::Cat({"AVISO: El valor '", value, "' del item ", item, " de la banda ", band,
                      " no es un numero: se deja fuera de los calculos"});
}

//----- errors at the boundary
// As reasons inside other texts, and as messages of their own.
inline constexpr std::string_view kOutOfMemory = "memoria insuficiente";
inline constexpr std::string_view kOutOfMemoryMessage = "ERROR: Memoria insuficiente";
inline constexpr std::string_view kUnexpectedErrorMessage = "ERROR: Error inesperado";
// An error none of ours: the reason the language's library or a toolkit gave.
inline std::string UnexpectedError(std::string_view reason) {
  return detail::Cat({"ERROR: Error inesperado: ", reason});
}
// Where in a definition an error stopped the reading.
inline std::string AtLine(std::string_view source, int line) {
  return detail::Cat({" (", source, ", linea ", std::to_string(line), ")"});
}
inline std::string ReadError(std::string_view reason) { return detail::Cat({"ERROR: Error de lectura: ", reason}); }
// The system named an error and gave no text for it.
inline constexpr std::string_view kSystemSilent = "el sistema no dio ninguna razon";
inline std::string SystemError(unsigned long code) { return "error del sistema " + std::to_string(code); }

//----- what a size refused names (the messages above)
inline constexpr std::string_view kLeftMargin = "Margen izquierdo";
inline constexpr std::string_view kTopMargin = "Margen superior";
inline constexpr std::string_view kRightMargin = "Margen derecho";
inline constexpr std::string_view kBottomMargin = "Margen inferior";
inline constexpr std::string_view kPenWidth = "Ancho de pluma";
inline std::string BandHeight(std::string_view band) { return detail::Cat({"Alto de la banda ", band}); }
inline std::string FieldHeight(std::string_view field) { return detail::Cat({"Alto del campo ", field}); }
inline std::string FieldWidth(std::string_view field) { return detail::Cat({"Ancho del campo ", field}); }
inline std::string FieldLeft(std::string_view field) { return detail::Cat({"Margen izquierdo del campo ", field}); }
inline std::string FieldTop(std::string_view field) { return detail::Cat({"Margen superior del campo ", field}); }
inline std::string AutoWidth(std::string_view field) { return detail::Cat({"AUTOANCHO del campo ", field}); }

//----- number conversion: these two as the engine has always worded them
inline std::string NotAnInteger(std::string_view text) {
  // Has no prefix and so fits as a reason: inside ReadError the text "12x" gives "ERROR: Read
  // error: '12x' is not a valid integer value".
  return detail::Cat({"'", text, "' is not a valid integer value"});
}
inline std::string NotAFloat(std::string_view text) {
  return detail::Cat({"'", text, "' is not a valid floating point value"});
}

//----- output
inline constexpr std::string_view kNoRoomToPrint = "ERROR: Los margenes de la pagina no dejan espacio para imprimir";
inline constexpr std::string_view kNoPdfFileName = "ERROR: Falta el nombre del archivo PDF";
inline constexpr std::string_view kNoPngFileName = "ERROR: Falta el nombre de los archivos PNG de las paginas";
inline std::string CannotWrite(std::string_view target, std::string_view reason) {
  return detail::Cat({"ERROR: No se puede escribir ", target, ": ", reason});
}
// What a file name given for output names when it is neither a file nor a
// device or FIFO that takes the bytes in place.
inline constexpr std::string_view kNotAFile = "no es un archivo, un dispositivo ni una FIFO";
// The target of a PDF the host takes as it is written.
inline constexpr std::string_view kPdfStream = "el PDF";
inline std::string PrintJobFor(std::string_view printer) {
  return detail::Cat({"el trabajo de impresion para ", printer});
}
// Why a PDF could not be completed.
inline constexpr std::string_view kReceiverFull = "el receptor no acepto mas datos";
inline constexpr std::string_view kOutputFull = "la salida no acepto mas datos";
inline constexpr std::string_view kCompressionOutOfMemory = "no se pudo comprimir un flujo (memoria insuficiente)";
inline std::string ObjectNeverWritten(std::size_t object) {
  return "error interno: el objeto " + std::to_string(object) + " no se escribio";
}
inline std::string FontWithoutData(std::string_view family, std::string_view style) {
  return detail::Cat({"la fuente ", family, " ", style, " no tiene datos que incrustar"});
}
inline std::string FontEmbeddingOutOfMemory(std::string_view font) {
  return detail::Cat({"al incrustar la fuente ", font, ": memoria insuficiente"});
}
inline std::string FontNotSubset(std::string_view font) {
  return detail::Cat({"no se puede reducir la fuente ", font, " a los caracteres usados para incrustarla"});
}
inline std::string CannotPrint(std::string_view printer, std::string_view reason) {
  return detail::Cat({"ERROR: No se pudo imprimir en ", printer, ": ", reason});
}
// "80 x 160 mm"
inline std::string SizeInMm(double width, double length) { return Number(width) + " x " + Number(length) + " mm"; }
// The printer lacks the report's paper; the job goes on the nearest it has, scaled to fit.
inline std::string PaperReplaced(std::string_view printer, std::string_view asked, std::string_view given) {
  return detail::Cat({"AVISO: La impresora ", printer, " no admite papel de ", asked, "; se imprime en ", given,
                      ", ajustado a la hoja."});
}
inline constexpr std::string_view kNoSuchJob = "no existe ese trabajo de impresion";
inline constexpr std::string_view kJobNotFollowed = "en este sistema no se puede seguir un trabajo de impresion";
inline constexpr std::string_view kPrintServerUnreachable = "no se puede conectar con el servidor de impresoras";
inline constexpr std::string_view kPrintSystemSilent = "el sistema de impresion no dio ninguna razon";
inline constexpr std::string_view kNotAPrinter = "no es una impresora del sistema";
// The print server not reached (with the system's reason), or silent past
// the deadline; a list that could not be read is not a list of no printers.
inline std::string PrintServerUnreachable(std::string_view why) {
  return detail::Cat({"no se puede conectar con el servidor de impresoras (", why, ")"});
}
// The spooler kept the pages but would not take the job as a whole: its
// hand-over to the printer's server failed.
inline std::string JobNotTaken(std::string_view why) {
  return detail::Cat({"el servidor de impresoras no acepta el trabajo (", why, ")"});
}
inline std::string PrintServerTimedOut(double seconds) {
  return detail::Cat({"el servidor de impresoras no responde tras ", Number(seconds), " s"});
}
inline std::string PrinterListUnreadable(std::string_view reason) {
  return detail::Cat({"ERROR: No se puede leer la lista de impresoras: ", reason, "."});
}
inline constexpr std::string_view kDefaultJobName = "Virelo";
inline std::string PngPatternWithoutPage(std::string_view pattern) {
  return detail::Cat({"ERROR: El nombre de archivo \"", pattern, "\" necesita exactamente un %d (o %03d, con ancho) para el numero de pagina"});
}
inline constexpr std::string_view kPngResolution = "ERROR: La resolucion debe estar entre 1 y 2400 ppp";
// What was being drawn when the graphics library failed.
inline constexpr const char* kDrawingText = "al dibujar un texto";
inline constexpr const char* kDrawingLine = "al dibujar una linea";
inline constexpr const char* kDrawingShape = "al dibujar una figura";
inline constexpr const char* kDrawingBarcode = "al dibujar un codigo de barras";
inline constexpr const char* kDrawingPath = "al dibujar un trazado";
inline constexpr const char* kDrawingPicture = "al dibujar una imagen";
inline constexpr const char* kCreatingPageImage = "al crear la imagen de una pagina";
inline std::string NoFontFor(std::string_view family) {
  return detail::Cat({"ERROR: No hay ninguna fuente disponible para ", family});
}
inline std::string CannotReadFontFile(std::string_view file) {
  return detail::Cat({"ERROR: No se puede leer el archivo de fuente ", file});
}
inline std::string NoUsableFace(std::string_view file) {
  return detail::Cat({"ERROR: El archivo de fuente ", file, " no contiene ninguna fuente utilizable"});
}

//----- pictures (the reasons are in texts/pictures.h)
inline std::string CannotLoadPicture(std::string_view file, std::string_view reason) {
  return detail::Cat({"ERROR: No se puede cargar la imagen \"", file, "\": ", reason});
}

//----- the message dialog and the preview window
inline constexpr const char* kDialogTitle = "Virelo";
inline constexpr const char* kPreviewTitle = "Vista previa";
inline constexpr const char* kFirstPage = "Primera página (Inicio)";
inline constexpr const char* kPreviousPage = "Página anterior (RePág)";
inline constexpr const char* kNextPage = "Página siguiente (AvPág)";
inline constexpr const char* kLastPage = "Última página (Fin)";
inline constexpr const char* kFitPage = "Página completa";
// In the bar of a preview that follows its files, when the report read anew could not be laid out.
inline constexpr const char* kPreviewKept = "No se pudo componer el informe nuevo: siguen las páginas anteriores.";
inline constexpr const char* kFitWidth = "Ancho de página";
inline constexpr const char* kActualSize = "Tamaño real (Ctrl 0)";
inline constexpr const char* kZoomOut = "Reducir (-)";
inline constexpr const char* kZoomIn = "Ampliar (+)";
inline constexpr const char* kPrint = "Imprimir";
inline std::string JobHandedOver(int job, std::string_view printer) {
  return job > 0 ? "Trabajo " + std::to_string(job) + " enviado a " + std::string(printer)
                 : detail::Cat({"Enviado a ", printer});
}
inline constexpr const char* kSaveAsPdf = "Guardar como PDF";
inline constexpr const char* kClose = "Cerrar (Esc)";
inline constexpr const char* kCancelButton = "_Cancelar";
inline constexpr const char* kSaveButton = "_Guardar";
inline constexpr std::string_view kDefaultFileName = "informe";
inline std::string PageOf(int page, int pages) {
  return "Página " + std::to_string(page) + " de " + std::to_string(pages);
}

}  // namespace virelo::texts
