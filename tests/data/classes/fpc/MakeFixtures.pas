{ Writes component-stream fixtures for the tests of the binary component stream.
  Build and run:  fpc -Mdelphi MakeFixtures.pas && ./MakeFixtures OUTDIR
  Writes component.bin (WriteComponent of a root with children), collection.bin
  (TWriter.WriteCollection alone) and resource.bin (WriteComponentRes). }
program MakeFixtures;

{$mode delphi}

uses
  SysUtils, Classes;

type
  TFixtureKind = (fkNone, fkFirst, fkSecond, fkThird);
  TFixtureOption = (foBold, foItalic, foUnder, foStrike, foWide);
  TFixtureOptions = set of TFixtureOption;

  TFixturePart = class(TPersistent)
  private
    FWidth: Integer;
    FStyle: TFixtureOptions;
    FLabel: string;
  published
    property Width: Integer read FWidth write FWidth default 1;
    property Style: TFixtureOptions read FStyle write FStyle;
    property Caption: string read FLabel write FLabel;
  end;

  TFixtureItem = class(TCollectionItem)
  private
    FCaption: string;
    FValue: Integer;
    FWeight: Extended;
    FKind: TFixtureKind;
  published
    property Caption: string read FCaption write FCaption;
    property Value: Integer read FValue write FValue default 0;
    property Weight: Extended read FWeight write FWeight;
    property Kind: TFixtureKind read FKind write FKind default fkNone;
  end;

  TFixtureChild = class(TComponent)
  private
    FPeer: TComponent;
    FLevel: Integer;
  published
    property Peer: TComponent read FPeer write FPeer;
    property Level: Integer read FLevel write FLevel;
  end;

  TFixtureRoot = class(TComponent)
  private
    FCount: Integer;
    FZero: Integer;
    FBig: Int64;
    FSmall64: Int64;
    FCaption: string;
    FLongText: string;
    FKind: TFixtureKind;
    FOptions: TFixtureOptions;
    FEmptyOptions: TFixtureOptions;
    FVisible: Boolean;
    FEnabled: Boolean;
    FRatio: Extended;
    FHalf: Double;
    FLetter: Char;
    FPart: TFixturePart;
    FItems: TCollection;
    FBlob: string;
    FNumbers: array[0..2] of Integer;
    procedure ReadBlob(Stream: TStream);
    procedure WriteBlob(Stream: TStream);
    procedure ReadNumbers(Reader: TReader);
    procedure WriteNumbers(Writer: TWriter);
  protected
    procedure DefineProperties(Filer: TFiler); override;
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Count: Integer read FCount write FCount;
    property Zero: Integer read FZero write FZero default 0;
    property Big: Int64 read FBig write FBig;
    property Small64: Int64 read FSmall64 write FSmall64;
    property Caption: string read FCaption write FCaption;
    property LongText: string read FLongText write FLongText;
    property Kind: TFixtureKind read FKind write FKind default fkNone;
    property Options: TFixtureOptions read FOptions write FOptions;
    property EmptyOptions: TFixtureOptions read FEmptyOptions write FEmptyOptions;
    property Visible: Boolean read FVisible write FVisible default True;
    property Enabled: Boolean read FEnabled write FEnabled;
    property Ratio: Extended read FRatio write FRatio;
    property Half: Double read FHalf write FHalf;
    property Letter: Char read FLetter write FLetter;
    property Part: TFixturePart read FPart write FPart;
    property Items: TCollection read FItems write FItems;
  end;

constructor TFixtureRoot.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FVisible := True;
  FPart := TFixturePart.Create;
  FPart.FWidth := 1;
  FItems := TCollection.Create(TFixtureItem);
end;

destructor TFixtureRoot.Destroy;
begin
  FItems.Free;
  FPart.Free;
  inherited Destroy;
end;

procedure TFixtureRoot.ReadBlob(Stream: TStream);
begin
  SetLength(FBlob, Stream.Size);
  if Stream.Size > 0 then Stream.ReadBuffer(FBlob[1], Stream.Size);
end;

procedure TFixtureRoot.WriteBlob(Stream: TStream);
begin
  if Length(FBlob) > 0 then Stream.WriteBuffer(FBlob[1], Length(FBlob));
end;

procedure TFixtureRoot.ReadNumbers(Reader: TReader);
var
  I: Integer;
begin
  Reader.ReadListBegin;
  for I := 0 to 2 do FNumbers[I] := Reader.ReadInteger;
  Reader.ReadListEnd;
end;

procedure TFixtureRoot.WriteNumbers(Writer: TWriter);
var
  I: Integer;
begin
  Writer.WriteListBegin;
  for I := 0 to 2 do Writer.WriteInteger(FNumbers[I]);
  Writer.WriteListEnd;
end;

procedure TFixtureRoot.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineProperty('Numbers', ReadNumbers, WriteNumbers, True);
  Filer.DefineBinaryProperty('Blob', ReadBlob, WriteBlob, FBlob <> '');
end;

procedure TFixtureRoot.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do Proc(Components[I]);
end;

procedure WriteFile(const FileName: string; Stream: TMemoryStream);
begin
  Stream.SaveToFile(FileName);
end;

var
  Root: TFixtureRoot;
  A, B: TFixtureChild;
  Item: TFixtureItem;
  M: TMemoryStream;
  W: TWriter;
  OutDir: string;
  I: Integer;
begin
  OutDir := IncludeTrailingPathDelimiter(ParamStr(1));
  RegisterClasses([TFixtureRoot, TFixtureChild]);
  Root := TFixtureRoot.Create(nil);
  Root.Name := 'Fixture';
  Root.Tag := 7;
  Root.Count := 300;
  Root.Big := 12345678901234;
  Root.Small64 := -5;
  Root.Caption := 'Hello ''world''';
  Root.LongText := '';
  for I := 1 to 40 do Root.LongText := Root.LongText + 'abcdefgh';
  Root.Kind := fkSecond;
  Root.Options := [foBold, foStrike];
  Root.Visible := False;
  Root.Enabled := True;
  Root.Ratio := 1234.5625;
  Root.Half := -0.375;
  Root.Letter := 'Q';
  Root.Part.Width := 70000;
  Root.Part.Style := [foItalic];
  Root.Part.Caption := 'part';
  Root.FBlob := #0#1#2#255'binary';
  Root.FNumbers[0] := -1;
  Root.FNumbers[1] := 128;
  Root.FNumbers[2] := -40000;
  Item := Root.Items.Add as TFixtureItem;
  Item.Caption := 'first';
  Item.Value := -129;
  Item.Weight := 0.5;
  Item.Kind := fkFirst;
  Item := Root.Items.Add as TFixtureItem;
  Item.Caption := '';
  Item.Value := 0;
  Item.Weight := 0;
  Item := Root.Items.Add as TFixtureItem;
  Item.Caption := 'third';
  Item.Value := 2147483647;
  Item.Weight := 1e10;
  Item.Kind := fkThird;
  A := TFixtureChild.Create(Root);
  A.Name := 'ChildA';
  A.Level := 1;
  B := TFixtureChild.Create(Root);
  B.Name := 'ChildB';
  B.Level := 32767;
  B.Peer := A;

  M := TMemoryStream.Create;
  M.WriteComponent(Root);
  WriteFile(OutDir + 'component.bin', M);
  M.Clear;
  W := TWriter.Create(M, 4096);
  W.WriteCollection(Root.Items);
  W.Free;
  WriteFile(OutDir + 'collection.bin', M);
  M.Clear;
  M.WriteComponentRes('TFixtureRoot', Root);
  WriteFile(OutDir + 'resource.bin', M);
  M.Free;
  Root.Free;
end.
