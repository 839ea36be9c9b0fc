Attribute VB_Name = "Virelo"
' Virelo.dll for Visual Basic 6: the thirteen classic functions, the Virelo*
' extensions, and the helpers a form needs around them.
'
' Texts go ByVal As String: VB hands the DLL an ANSI copy of each string,
' which is what the library reads. Band and item numbers are zero-based
' Longs; -1 means "no active report" or "no such band or item".
' Put Virelo.dll beside the program's executable (or in the project's folder
' while running from the IDE).
Option Explicit

' The thirteen, by name (ordinals 1 to 13).
Public Declare Sub SetFont Lib "Virelo.dll" (ByVal nombre As String, ByVal tamano As Long, ByVal color As Long)
Public Declare Sub SetPage Lib "Virelo.dll" (ByVal ancho As Double, ByVal largo As Double)
Public Declare Sub SetPrinter Lib "Virelo.dll" (ByVal patron As String)
Public Declare Sub InitReport Lib "Virelo.dll" (ByVal archivo As String, ByVal titulo As String)
Public Declare Function FindBand Lib "Virelo.dll" (ByVal banda As String) As Long
Public Declare Function ItemCount Lib "Virelo.dll" (ByVal banda As Long) As Long
Public Declare Function FindItem Lib "Virelo.dll" (ByVal banda As Long, ByVal item As String) As Long
' nombre and formato: buffers of String$(256, 0); ItemInfoTexto does it for you.
Public Declare Function ItemInfo Lib "Virelo.dll" (ByVal banda As Long, ByVal item As Long, ByVal nombre As String, ByVal formato As String) As Long
Public Declare Sub AgrItem Lib "Virelo.dll" (ByVal banda As Long, ByVal item As Long, ByVal valor As String)
Public Declare Sub NewRep Lib "Virelo.dll" ()
Public Declare Sub PreviewRep Lib "Virelo.dll" ()
Public Declare Sub PrintRep Lib "Virelo.dll" ()
' datos: the first byte of a Byte array, passed by reference: AbrirCaja(puerto, kick(0), 5).
' The device or file must already exist: nothing is created. -1 when it cannot be opened.
Public Declare Function AbrirCaja Lib "Virelo.dll" (ByVal puerto As String, datos As Any, ByVal cuantos As Long) As Long

' The extensions (ordinals 14 and up).
' receptor: AddressOf a Sub of a standard module, see MensajeVirelo; 0 restores the message boxes.
Public Declare Sub VireloSetMessageSink Lib "Virelo.dll" (ByVal receptor As Long, ByVal contexto As Long)
Public Declare Function VireloExportPdf Lib "Virelo.dll" (ByVal archivo As String) As Long
Public Declare Function VireloExportPng Lib "Virelo.dll" (ByVal patron As String, ByVal dpi As Long) As Long
Public Declare Function VireloDescribeReport Lib "Virelo.dll" (ByVal texto As String, ByVal tamano As Long) As Long
Public Declare Function VireloCheckDefinition Lib "Virelo.dll" (ByVal archivo As String, ByVal texto As String, ByVal tamano As Long) As Long
Public Declare Function VireloPrintReport Lib "Virelo.dll" (ByVal impresora As String, ByVal tamano As Long) As Long
Public Declare Function VireloWaitPrintJob Lib "Virelo.dll" (ByVal impresora As String, ByVal trabajo As Long, ByVal segundos As Long, ByVal motivo As String, ByVal tamano As Long) As Long
Public Declare Function VireloFindPrinter Lib "Virelo.dll" (ByVal patron As String) As Long
Public Declare Sub VireloSetPrintServerDeadline Lib "Virelo.dll" (ByVal segundos As Long)
' recarga: AddressOf a Function (ByVal contexto As Long, ByVal estado As Long, ByVal tamano As Long) As Long
' of a standard module: 0 nothing new, 1 read anew, -1 could not; estado is where the bar's text goes.
Public Declare Sub VireloPreviewFollow Lib "Virelo.dll" (ByVal recarga As Long, ByVal contexto As Long)

' How a job stands when VireloWaitPrintJob returns.
Public Const VIRELO_JOB_COMPLETED As Long = 0
Public Const VIRELO_JOB_PENDING As Long = 1
Public Const VIRELO_JOB_STOPPED As Long = 2
Public Const VIRELO_JOB_CANCELED As Long = 3
Public Const VIRELO_JOB_ABORTED As Long = 4

' For reading the text the message sink is given.
Private Declare Function lstrlenA Lib "kernel32" (ByVal texto As Long) As Long
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (destino As Any, ByVal origen As Long, ByVal cuantos As Long)

' The last message the library showed, when MensajeVirelo receives them.
Public UltimoMensaje As String

' The text of a String$(n, 0) buffer the DLL wrote: up to its first Chr$(0).
Public Function HastaNulo(ByVal texto As String) As String
    Dim fin As Long
    fin = InStr(texto, Chr$(0))
    If fin > 0 Then HastaNulo = Left$(texto, fin - 1) Else HastaNulo = texto
End Function

' ItemInfo with its two 256-byte buffers: 0 and the item's name and format, or -1.
' The library prints a value as the text it is given: format it first,
' AgrItem banda, item, Format$(importe, formato).
Public Function ItemInfoTexto(ByVal banda As Long, ByVal item As Long, nombre As String, formato As String) As Long
    Dim n As String, f As String
    n = String$(256, 0)
    f = String$(256, 0)
    ItemInfoTexto = ItemInfo(banda, item, n, f)
    If ItemInfoTexto = 0 Then
        nombre = HastaNulo(n)
        formato = HastaNulo(f)
    Else
        nombre = ""
        formato = ""
    End If
End Function

' The active report described as JSON ("" when none is active): asked for its length first.
Public Function DescribirReporte() As String
    Dim largo As Long, texto As String
    largo = VireloDescribeReport(vbNullString, 0)
    If largo < 0 Then Exit Function
    texto = String$(largo + 1, 0)
    largo = VireloDescribeReport(texto, largo + 1)
    DescribirReporte = HastaNulo(texto)
End Function

' What the reader skips in a definition file, as JSON ("" for no file name).
Public Function RevisarDefinicion(ByVal archivo As String) As String
    Dim largo As Long, texto As String
    largo = VireloCheckDefinition(archivo, vbNullString, 0)
    If largo < 0 Then Exit Function
    texto = String$(largo + 1, 0)
    largo = VireloCheckDefinition(archivo, texto, largo + 1)
    RevisarDefinicion = HastaNulo(texto)
End Function

' Prints as PrintRep does: the job id (0 when the system gives none) and the
' printer's name, or -1.
Public Function ImprimirReporte(impresora As String) As Long
    Dim nombre As String
    nombre = String$(256, 0)
    ImprimirReporte = VireloPrintReport(nombre, 256)
    impresora = HastaNulo(nombre)
End Function

' Follows a job for at most segundos: VIRELO_JOB_* and the print system's reason, or -1.
Public Function EsperarTrabajo(ByVal impresora As String, ByVal trabajo As Long, ByVal segundos As Long, motivo As String) As Long
    Dim texto As String
    texto = String$(256, 0)
    EsperarTrabajo = VireloWaitPrintJob(impresora, trabajo, segundos, texto, 256)
    motivo = HastaNulo(texto)
End Function

' The message sink: VireloSetMessageSink AddressOf MensajeVirelo, 0
' A Sub of a standard module, with exactly this signature: the text comes as
' the address of an ANSI string, not as a VB String. It runs inside the
' export that shows the message; an error must not leave it (VB cannot raise
' into the DLL), and it must not call the report's functions (they refuse
' while a message is shown). Change what it does with the text, not its form.
Public Sub MensajeVirelo(ByVal texto As Long, ByVal contexto As Long)
    On Error Resume Next
    Dim largo As Long, b() As Byte
    UltimoMensaje = ""
    If texto = 0 Then Exit Sub
    largo = lstrlenA(texto)
    If largo = 0 Then Exit Sub
    ReDim b(0 To largo - 1)
    CopyMemory b(0), texto, largo
    UltimoMensaje = StrConv(b, vbUnicode)
    Debug.Print UltimoMensaje
End Sub

' The messages to MensajeVirelo instead of message boxes.
Public Sub RecibirMensajes()
    VireloSetMessageSink AddressOf MensajeVirelo, 0
End Sub

' The message boxes again.
Public Sub MostrarMensajes()
    VireloSetMessageSink 0, 0
End Sub
