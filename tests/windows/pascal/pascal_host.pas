{
  A host written as Delphi programs are, on the shipped unit alone: a till's
  receipt with accented values, its PDF, a cash drawer, a message sink that
  raises, and SetPage with NaN, all under the control word Delphi programs
  start with (invalid operation, zero divide and overflow unmasked). Every
  call must leave the stack pointer and the control word as they were.

  usage: pascal_host receipt TICKET.rep PDF AGAIN.pdf UNWRITABLE.pdf DRAWER MISSING
         pascal_host print TICKET.rep PRINTER
  The script beside it reads the PDF files and the drawer file back.
}
program pascal_host;

{$MODE DELPHI}
{$ASMMODE INTEL}

uses
  SysUtils, Math, Windows, Virelo;

const
  StartCW = $1372;
  { CP1252 bytes, whatever this file's encoding. }
  Tienda: PAnsiChar = 'Panader'#$ED'a '#$D1'and'#$FA;
  Cafe: PAnsiChar = 'Caf'#$E9' con leche';
  Pina: PAnsiChar = 'Pi'#$F1'a colada';
  Titulo: PAnsiChar = 'Cierre del d'#$ED'a';
  Descartado: PAnsiChar = 'Descartado';

type
  EHostSink = class(Exception);

  TSinkState = record
    Raising: Boolean;
    Count: Integer;
    Refusals: Integer;
    Last: AnsiString;
  end;
  PSinkState = ^TSinkState;

var
  { A drawer kick: ESC p 0 25 250, a NUL and a high byte included. }
  Kick: array[0..4] of Byte = ($1B, $70, $00, $19, $FA);
  Failures: Integer = 0;
  Sink: TSinkState;

function Esp: PtrUInt; assembler; nostackframe;
asm
  lea eax, [esp + 4]  { the caller's stack pointer, above our return address }
end;

function FpuStatus: Word; assembler; nostackframe;
asm
  fnstsw ax
end;

procedure Fail(const what: string);
begin
  Writeln('FAIL ', what);
  Inc(Failures);
end;

procedure Check(ok: Boolean; const what: string);
begin
  if not ok then Fail(what);
end;

{ After each call: the stack where it was, the control word as found and no
  exception left pending for the host's next floating-point instruction. }
procedure Kept(const what: string; before, after: PtrUInt);
var
  cw, status: Word;
begin
  if before <> after then
    Fail(Format('%s: the stack pointer moved by %d bytes', [what, PtrInt(after) - PtrInt(before)]));
  cw := Get8087CW;
  if cw <> StartCW then
  begin
    Fail(Format('%s: the control word is $%.4x, was $%.4x', [what, cw, StartCW]));
    Set8087CW(StartCW);
  end;
  status := FpuStatus;
  if (status and not cw and $3F) <> 0 then
  begin
    Fail(Format('%s: the FPU holds a pending unmasked exception (status $%.4x)', [what, status]));
    ClearExceptions(False);
  end;
end;

procedure CheckInt(const what: string; got, want: Integer);
begin
  if got <> want then Fail(Format('%s: got %d, expected %d', [what, got, want]));
end;

procedure OnMessage(text: PAnsiChar; context: Pointer); stdcall;
var
  state: PSinkState;
begin
  state := context;
  Inc(state^.Count);
  state^.Last := text;
  if Pos('no se puede llamar', state^.Last) > 0 then Inc(state^.Refusals);
  Writeln('message: ', state^.Last);
  if state^.Raising then raise EHostSink.Create('the sink raised');
end;

procedure ClearSink;
begin
  Sink.Count := 0;
  Sink.Refusals := 0;
  Sink.Last := '';
end;

procedure Definition(const ticket: AnsiString);
var
  s, e: PtrUInt;
  r: Integer;
  itemName, itemFormat: array[0..VIRELO_ITEM_INFO_SIZE - 1] of AnsiChar;
begin
  s := Esp; InitReport(PAnsiChar(ticket), Titulo); e := Esp; Kept('InitReport', s, e);
  CheckInt('no message reading the ticket', Sink.Count, 0);
  s := Esp; r := FindBand('CABECERA'); e := Esp; Kept('FindBand', s, e); CheckInt('FindBand CABECERA', r, 0);
  s := Esp; r := FindBand('LINEA'); e := Esp; Kept('FindBand', s, e); CheckInt('FindBand LINEA', r, 1);
  s := Esp; r := FindBand('NADA'); e := Esp; Kept('FindBand', s, e); CheckInt('FindBand of no band', r, -1);
  s := Esp; r := ItemCount(1); e := Esp; Kept('ItemCount', s, e); CheckInt('ItemCount', r, 2);
  s := Esp; r := FindItem(0, 'TIENDA'); e := Esp; Kept('FindItem', s, e); CheckInt('FindItem TIENDA', r, 0);
  s := Esp; r := FindItem(1, 'IMPORTE'); e := Esp; Kept('FindItem', s, e); CheckInt('FindItem IMPORTE', r, 1);
  s := Esp; r := FindItem(1, 'NADA'); e := Esp; Kept('FindItem', s, e); CheckInt('FindItem of no item', r, -1);
  FillChar(itemName, SizeOf(itemName), 'x');
  FillChar(itemFormat, SizeOf(itemFormat), 'x');
  s := Esp; r := ItemInfo(1, 1, itemName, itemFormat); e := Esp; Kept('ItemInfo', s, e);
  CheckInt('ItemInfo', r, 0);
  Check(AnsiString(PAnsiChar(@itemName[0])) = 'IMPORTE', 'ItemInfo: the name, got ' + PAnsiChar(@itemName[0]));
  Check(AnsiString(PAnsiChar(@itemFormat[0])) = '#,##0.00', 'ItemInfo: the format, got ' + PAnsiChar(@itemFormat[0]));
end;

{ NaN and infinity refused with a message, a size of the report's paper
  taken: no floating-point exception under the unmasked control word. }
procedure Paper;
const
  Cases: array[0..3] of record
    width, length: Double;
    refused: Boolean;
  end = ((width: 0; length: 150; refused: True), (width: 80; length: 0; refused: True),
         (width: 0; length: 120; refused: True), (width: 80; length: 120; refused: False));
var
  s, e: PtrUInt;
  i: Integer;
  width, length: Double;
begin
  for i := Low(Cases) to High(Cases) do
  begin
    width := Cases[i].width;
    length := Cases[i].length;
    case i of
      0: width := NaN;
      1: length := NaN;
      2: width := Infinity;
    end;
    ClearSink;
    try
      s := Esp; SetPage(width, length); e := Esp; Kept('SetPage', s, e);
    except
      on E: Exception do Fail(Format('SetPage case %d raised %s: %s', [i, E.ClassName, E.Message]));
    end;
    if Cases[i].refused then
      Check((Sink.Count = 1) and (Pos('ERROR: Tamano de papel fuera de rango: ', Sink.Last) = 1),
            Format('SetPage case %d: one message naming the paper, got %d, last "%s"', [i, Sink.Count, Sink.Last]))
    else
      CheckInt('SetPage of a size in range: messages', Sink.Count, 0);
  end;
end;

procedure Values;
var
  s, e: PtrUInt;
begin
  s := Esp; AgrItem(1, 0, Descartado); e := Esp; Kept('AgrItem', s, e);
  s := Esp; NewRep; e := Esp; Kept('NewRep', s, e);
  s := Esp; AgrItem(0, 0, Tienda); e := Esp; Kept('AgrItem', s, e);
  s := Esp; AgrItem(1, 0, Cafe); e := Esp; Kept('AgrItem', s, e);
  s := Esp; AgrItem(1, 1, '1.5'); e := Esp; Kept('AgrItem', s, e);
  s := Esp; AgrItem(1, 0, Pina); e := Esp; Kept('AgrItem', s, e);
  s := Esp; AgrItem(1, 1, '1234.5'); e := Esp; Kept('AgrItem', s, e);
  CheckInt('no message storing the values', Sink.Count, 0);
end;

function Export(const path: AnsiString): Integer;
var
  s, e: PtrUInt;
begin
  s := Esp; Result := VireloExportPdf(PAnsiChar(path)); e := Esp; Kept('VireloExportPdf', s, e);
end;

procedure Drawer(const existing, missing: AnsiString);
var
  s, e: PtrUInt;
  r: Integer;
  started: QWord;
begin
  s := Esp; r := AbrirCaja(PAnsiChar(existing), Kick, SizeOf(Kick)); e := Esp; Kept('AbrirCaja', s, e);
  CheckInt('AbrirCaja on a file that exists', r, 1);
  s := Esp; r := AbrirCaja(PAnsiChar(missing), Kick[0], SizeOf(Kick)); e := Esp; Kept('AbrirCaja', s, e);
  CheckInt('AbrirCaja on a file that does not exist', r, -1);
  { A port the machine lacks (wine gives a COM port only to a serial device
    that exists): refused at once, not after a timeout. }
  started := GetTickCount64;
  s := Esp; r := AbrirCaja('COM9', Kick, SizeOf(Kick)); e := Esp; Kept('AbrirCaja', s, e);
  CheckInt('AbrirCaja on COM9, which the machine lacks', r, -1);
  Check(GetTickCount64 - started < 5000, Format('AbrirCaja on COM9 took %d ms', [GetTickCount64 - started]));
  Writeln('AbrirCaja on COM9: ', r, ' in ', GetTickCount64 - started, ' ms');
  CheckInt('no message from the drawer', Sink.Count, 0);
end;

{ The sink raises a Pascal exception: on 32-bit Windows a structured
  exception (RaiseException), as Delphi's are, whose unwind to this except
  block skips the library's frames. It must arrive here, and the library
  must work after it as if the sink had returned. }
procedure Raising(const unwritable, again: AnsiString);
var
  round, caught: Integer;
  s, e: PtrUInt;
begin
  for round := 1 to 2 do
  begin
    s := Esp;
    { A message from a call that finds a missing item, then one from an
      export whose report is half laid out. }
    caught := 0;
    ClearSink;
    Sink.Raising := True;
    try
      AgrItem(1, 7, 'sin campo');
      Fail('AgrItem of a missing item returned although its sink raised');
    except
      on E: EHostSink do Inc(caught);
    end;
    try
      VireloExportPdf(PAnsiChar(unwritable));
      Fail('an export that fails returned although its sink raised');
    except
      on E: EHostSink do Inc(caught);
    end;
    Sink.Raising := False;
    CheckInt(Format('round %d: the exceptions the host caught', [round]), caught, 2);
    CheckInt(Format('round %d: the messages that raised', [round]), Sink.Count, 2);
    e := Esp;
    Kept('the host back in its except blocks', s, e);

    ClearSink;
    s := Esp; AgrItem(1, 7, 'sin campo'); e := Esp; Kept('AgrItem', s, e);
    Check((Sink.Count = 1) and (Sink.Refusals = 0) and (Pos('ERROR', Sink.Last) = 1),
          Format('round %d: the next message is shown, not refused (%d, "%s")', [round, Sink.Count, Sink.Last]));
    CheckInt(Format('round %d: FindBand after the sink raised', [round]), FindBand('LINEA'), 1);
    CheckInt(Format('round %d: a PDF after the sink raised', [round]), Export(again), 1);
    CheckInt(Format('round %d: no call refused', [round]), Sink.Refusals, 0);
  end;
end;

{ Where a call through an import lands: the linker's stub is a jump through
  the import's slot, which the loader filled. }
function Lands(code: PByte): Pointer;
begin
  if (code[0] = $FF) and (code[1] = $25) then Result := PPointer(PPointer(code + 2)^)^ else Result := code;
end;

{ Every declaration of the unit is the DLL's export of that name, at the
  ordinal of the module-definition file; then each is called with no
  report, leaving the stack and the control word as they were. }
procedure Declarations;
const
  Names: array[1..22] of PAnsiChar = ('SetFont', 'SetPage', 'SetPrinter', 'InitReport', 'FindBand',
    'ItemCount', 'FindItem', 'ItemInfo', 'AgrItem', 'NewRep', 'PreviewRep', 'PrintRep', 'AbrirCaja',
    'VireloSetMessageSink', 'VireloExportPdf', 'VireloExportPng', 'VireloDescribeReport',
    'VireloCheckDefinition', 'VireloPrintReport', 'VireloWaitPrintJob', 'VireloFindPrinter',
    'VireloSetPrintServerDeadline');
var
  imported: array[1..22] of Pointer;
  dll: HMODULE;
  i, r: Integer;
  s, e: PtrUInt;
  buffer: array[0..255] of AnsiChar;
begin
  imported[1] := @SetFont; imported[2] := @SetPage; imported[3] := @SetPrinter;
  imported[4] := @InitReport; imported[5] := @FindBand; imported[6] := @ItemCount;
  imported[7] := @FindItem; imported[8] := @ItemInfo; imported[9] := @AgrItem;
  imported[10] := @NewRep; imported[11] := @PreviewRep; imported[12] := @PrintRep;
  imported[13] := @AbrirCaja; imported[14] := @VireloSetMessageSink; imported[15] := @VireloExportPdf;
  imported[16] := @VireloExportPng; imported[17] := @VireloDescribeReport;
  imported[18] := @VireloCheckDefinition; imported[19] := @VireloPrintReport;
  imported[20] := @VireloWaitPrintJob; imported[21] := @VireloFindPrinter;
  imported[22] := @VireloSetPrintServerDeadline;
  dll := GetModuleHandleA(VireloDll);
  for i := Low(Names) to High(Names) do
  begin
    if GetProcAddress(dll, Names[i]) = nil then Fail(Names[i] + ': not exported by that name');
    if GetProcAddress(dll, PAnsiChar(PtrUInt(i))) <> GetProcAddress(dll, Names[i]) then
      Fail(Format('%s: ordinal %d names another function', [Names[i], i]));
    if Lands(imported[i]) <> GetProcAddress(dll, Names[i]) then Fail(Names[i] + ': the import resolves elsewhere');
  end;

  s := Esp; SetFont(nil, 0, 0); e := Esp; Kept('SetFont', s, e);
  s := Esp; SetPage(0, 0); e := Esp; Kept('SetPage', s, e);
  s := Esp; SetPrinter(nil); e := Esp; Kept('SetPrinter', s, e);
  s := Esp; r := FindBand(nil); e := Esp; Kept('FindBand', s, e); CheckInt('FindBand, no report', r, -1);
  s := Esp; r := ItemCount(0); e := Esp; Kept('ItemCount', s, e); CheckInt('ItemCount, no report', r, -1);
  s := Esp; r := FindItem(0, nil); e := Esp; Kept('FindItem', s, e); CheckInt('FindItem, no report', r, -1);
  s := Esp; r := ItemInfo(0, 0, buffer, buffer); e := Esp; Kept('ItemInfo', s, e);
  CheckInt('ItemInfo, no report', r, -1);
  s := Esp; AgrItem(0, 0, nil); e := Esp; Kept('AgrItem', s, e);
  s := Esp; NewRep; e := Esp; Kept('NewRep', s, e);
  s := Esp; PreviewRep; e := Esp; Kept('PreviewRep', s, e);
  s := Esp; PrintRep; e := Esp; Kept('PrintRep', s, e);
  s := Esp; r := VireloExportPng('page%d.png', 96); e := Esp; Kept('VireloExportPng', s, e);
  CheckInt('VireloExportPng, no report', r, -1);
  s := Esp; r := VireloDescribeReport(buffer, SizeOf(buffer)); e := Esp; Kept('VireloDescribeReport', s, e);
  CheckInt('VireloDescribeReport, no report', r, -1);
  s := Esp; r := VireloCheckDefinition(nil, buffer, SizeOf(buffer)); e := Esp; Kept('VireloCheckDefinition', s, e);
  CheckInt('VireloCheckDefinition of no file', r, -1);
  s := Esp; r := VireloPrintReport(buffer, SizeOf(buffer)); e := Esp; Kept('VireloPrintReport', s, e);
  CheckInt('VireloPrintReport, no report', r, -1);
  s := Esp; r := VireloWaitPrintJob('NADA', 1, 0, buffer, SizeOf(buffer)); e := Esp; Kept('VireloWaitPrintJob', s, e);
  CheckInt('VireloWaitPrintJob of no job', r, -1);
  s := Esp; r := VireloFindPrinter('NADA*'); e := Esp; Kept('VireloFindPrinter', s, e);
  CheckInt('VireloFindPrinter of no printer', r, -1);
  s := Esp; VireloSetPrintServerDeadline(0); e := Esp; Kept('VireloSetPrintServerDeadline', s, e);
end;

procedure Receipt(const ticket, pdf, again, unwritable, drawerFile, missing: AnsiString);
var
  s, e: PtrUInt;
begin
  Declarations;
  s := Esp; VireloSetMessageSink(OnMessage, @Sink); e := Esp; Kept('VireloSetMessageSink', s, e);
  Definition(ticket);
  Paper;
  Values;
  CheckInt('the PDF: pages', Export(pdf), 1);
  CheckInt('no message exporting', Sink.Count, 0);
  Drawer(drawerFile, missing);
  Raising(unwritable, again);
  s := Esp; VireloSetMessageSink(nil, nil); e := Esp; Kept('VireloSetMessageSink', s, e);
  s := Esp; InitReport(nil, nil); e := Esp; Kept('InitReport', s, e);
end;

procedure Print(const ticket, printer: AnsiString);
var
  s, e: PtrUInt;
begin
  VireloSetMessageSink(OnMessage, @Sink);
  InitReport(PAnsiChar(ticket), Titulo);
  { A length the receipt printer's driver names: no notice of another paper. }
  SetPage(80, 180);
  s := Esp; SetPrinter(PAnsiChar(printer)); e := Esp; Kept('SetPrinter', s, e);
  Check(VireloFindPrinter(PAnsiChar(printer)) >= 0, 'the printer is found');
  NewRep;
  AgrItem(0, 0, Tienda);
  AgrItem(1, 0, Cafe);
  AgrItem(1, 1, '1.5');
  s := Esp; PrintRep; e := Esp; Kept('PrintRep', s, e);
  CheckInt('no message printing', Sink.Count, 0);
  VireloSetMessageSink(nil, nil);
  InitReport(nil, nil);
end;

begin
  Set8087CW(StartCW);
  try
    if (ParamCount = 7) and (ParamStr(1) = 'receipt') then
      Receipt(ParamStr(2), ParamStr(3), ParamStr(4), ParamStr(5), ParamStr(6), ParamStr(7))
    else if (ParamCount = 3) and (ParamStr(1) = 'print') then
      Print(ParamStr(2), ParamStr(3))
    else
    begin
      Writeln('usage: pascal_host receipt TICKET.rep PDF AGAIN.pdf UNWRITABLE.pdf DRAWER MISSING',
              ' | print TICKET.rep PRINTER');
      Halt(2);
    end;
  except
    on E: Exception do Fail('an exception reached the program: ' + E.ClassName + ': ' + E.Message);
  end;
  if Failures > 0 then Halt(1);
  Writeln('ok: ', ParamStr(1), ', the stack and the control word kept after every call');
end.
