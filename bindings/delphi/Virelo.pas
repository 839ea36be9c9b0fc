{
  Virelo: printed reports from definition files, for Delphi hosts.

  The exports of Virelo.dll (the thirteen classic functions and the host
  extensions), as include/virelo/virelo.h and virelo_ext.h declare them.
  Band and item numbers are zero-based; -1 means "no active report" or "no
  such band or item". Every function must be called from one thread at a
  time.

  Texts are 8-bit (Windows-1252) and null-terminated: PAnsiChar, never PChar,
  which is a wide (UTF-16) pointer in Delphi 2009 and later. Pass an
  AnsiString as PAnsiChar(s).
}
unit Virelo;

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}

interface

const
  VireloDll = 'Virelo.dll';

  { How a job stands when VireloWaitPrintJob returns. }
  VIRELO_JOB_COMPLETED = 0;
  VIRELO_JOB_PENDING = 1;  { queued, held or printing when the time ran out }
  VIRELO_JOB_STOPPED = 2;  { stopped while printing, and so when the time ran out }
  VIRELO_JOB_CANCELED = 3;
  VIRELO_JOB_ABORTED = 4;

  { ItemInfo writes into buffers of at least this many bytes. }
  VIRELO_ITEM_INFO_SIZE = 256;

type
  { Receives every message-box text, one call per message, instead of a
    dialog. The sink may raise: the exception reaches the caller's except
    block, and the library works on as if the sink had returned. }
  TVireloMessageSink = procedure(text: PAnsiChar; context: Pointer); stdcall;
  TVireloPreviewReload = function(context: Pointer; status: PAnsiChar; size: Integer): Integer; stdcall;

{ The thirteen classic functions, at ordinals 1 to 13. }

{ Report font: face name ('' keeps the face), size in points, colour $00BBGGRR. }
procedure SetFont(name: PAnsiChar; size, color: Integer); stdcall; external VireloDll;
{ Page width and length in the report's unit; only reports with custom paper take them. }
procedure SetPage(width, length: Double); stdcall; external VireloDll;
{ Chooses the printer whose name matches the pattern (* ? [set]); no match = default printer. }
procedure SetPrinter(pattern: PAnsiChar); stdcall; external VireloDll;
{ Replaces the active report by a new one read from the definition file (nil: no bands). }
procedure InitReport(definition, title: PAnsiChar); stdcall; external VireloDll;
{ Band number of a band name, or -1. }
function FindBand(name: PAnsiChar): Integer; stdcall; external VireloDll;
{ Number of items of a band, or -1. }
function ItemCount(band: Integer): Integer; stdcall; external VireloDll;
{ Item number of an item name within a band, or -1. }
function FindItem(band: Integer; name: PAnsiChar): Integer; stdcall; external VireloDll;
{ Writes the item's name and format into two buffers of VIRELO_ITEM_INFO_SIZE bytes; 0 or -1. }
function ItemInfo(band, item: Integer; name, format: PAnsiChar): Integer; stdcall; external VireloDll;
{ Gives an item a value: stored as a record for detail bands, set at once for the others. }
procedure AgrItem(band, item: Integer; value: PAnsiChar); stdcall; external VireloDll;
{ Forgets every stored record; the definition and fixed values stay. }
procedure NewRep; stdcall; external VireloDll;
{ Shows the report in a preview window; returns when the window is closed. }
procedure PreviewRep; stdcall; external VireloDll;
{ Prints the report on the chosen printer; returns when the job was handed over. }
procedure PrintRep; stdcall; external VireloDll;
{ Writes count bytes of datos to a device that already exists (a cash
  drawer's port): -1 when it cannot be opened, nonzero otherwise.
  Called as AbrirCaja('COM1', kick[0], 5) or AbrirCaja('COM1', kick, 5). }
function AbrirCaja(device: PAnsiChar; var datos; count: Integer): Integer; stdcall; external VireloDll;

{ The host extensions. }

{ Routes message boxes to the sink; nil restores the default. While a
  message is shown, every function that touches the report or the printer
  choice is refused (and says so after the sink returns). }
procedure VireloSetMessageSink(sink: TVireloMessageSink; context: Pointer); stdcall; external VireloDll;
{ Lays the stored records out and writes a PDF file; the number of pages, -1 on failure. }
function VireloExportPdf(path: PAnsiChar): Integer; stdcall; external VireloDll;
{ The same, one PNG file per page; pathPattern holds one %d (the page from 1). }
function VireloExportPng(pathPattern: PAnsiChar; dpi: Integer): Integer; stdcall; external VireloDll;
{ The active report as JSON into buffer, cut to size bytes; the full length, -1 with no report. }
function VireloDescribeReport(buffer: PAnsiChar; size: Integer): Integer; stdcall; external VireloDll;
{ Checks a definition file without touching the active report; JSON findings as above. }
function VireloCheckDefinition(path, buffer: PAnsiChar; size: Integer): Integer; stdcall; external VireloDll;
{ Prints as PrintRep does; the printer's name into printer (may be nil); the job id, 0 or -1. }
function VireloPrintReport(printer: PAnsiChar; size: Integer): Integer; stdcall; external VireloDll;
{ Follows a job until it ends, for at most seconds: a VIRELO_JOB_* value, -1 when it cannot. }
function VireloWaitPrintJob(printer: PAnsiChar; job, seconds: Integer; reason: PAnsiChar;
  size: Integer): Integer; stdcall; external VireloDll;
{ The index of the printer a SetPrinter pattern selects, -1 when it matches none. }
function VireloFindPrinter(pattern: PAnsiChar): Integer; stdcall; external VireloDll;
{ How long any one request to the print server may wait, in seconds (30; 0 or less restores it). }
procedure VireloSetPrintServerDeadline(seconds: Integer); stdcall; external VireloDll;
{ A preview that follows the host's files: reload is asked four times a
  second while the window is open; 0 nothing new, 1 the host read the report
  anew (InitReport allowed inside), -1 it could not (the pages stay); status
  (size bytes) takes the text the window's bar shows. }
procedure VireloPreviewFollow(reload: TVireloPreviewReload; context: Pointer); stdcall; external VireloDll;

implementation

end.
