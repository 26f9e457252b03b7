// Cut and paste. Paste takes the best format the clipboard offers: the native block ("RAF": an
// Int32 123, an Int32 L = the native stream's length + 4, then the stream), then "Rich Text
// Format", then Unicode or ANSI text, then a bitmap or a metafile. Every length read from the
// clipboard is checked against the data; a block that is damaged, or of which nothing could be
// inserted, is skipped and the next format is tried; but when the native block or RTF that
// could not be inserted holds a table, no text of it is pasted instead (the paste is refused and
// said). RTF from the clipboard reads no file that its fields name: only pictures embedded in the
// data are taken.
#include <algorithm>

#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/PictureItems.h"
#include "document/settings/SizeNames.h"
#include "editor/value/DocValue.h"
#include "editor/exchange/DragDrop.h"
#include "editor/value/FlatText.h"
#include "editor/control/PageWeaver.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// "HTML Format": another program's HTML page, as it offered it.
Word HtmlClipboardFormat() {
  static const Word format = RegisterClipboardFormat("HTML Format");
  return format;
}

// The drawing that the caret of the editor stands on, or nil.
TEmbeddedDrawingControl* CaretDrawing(TCusPageWeaver* editor) {
  auto* item = dynamic_cast<TKxVisiObjectElement*>(editor->GetCurItem());
  return item ? dynamic_cast<TEmbeddedDrawingControl*>(item->GetControl()) : nullptr;
}

// A cell is being edited in place: its editor is the innermost one.
bool OneCellSelected(TCusPageWeaver* root) {
  return root->GetInnermostEditor() != root;
}

// A block of table cells is selected (more than the one cell a cell editor edits).
bool CellBlockSelected(TCusPageWeaver* root) { return root->SelectedCellCount() > 1; }

// The native stream inside a clipboard "RAF" block, or False when the block is damaged: shorter
// than its two leading values, or L (the stream length + 4) out of the block.
bool NativeStreamOfBlock(const std::string& block, std::string& stream) {
  if (block.size() < 8) return false;
  Integer length = 0;
  for (Integer i = 0; i < 4; ++i) length |= Integer(Byte(block[size_t(4 + i)])) << (8 * i);
  if (length < 4 || Int64(length) + 4 > Int64(block.size())) return false;
  stream = block.substr(8, size_t(length) - 4);
  return true;
}

// Whether what the clipboard holds now is a table that the caret refuses: a table copied in this
// program or another comes as the native block or as RTF; a block of cells copied here comes
// as their texts alone, known by the text the copy made of them while the clipboard still
// holds it (another program's text is never taken for it).
bool PastedTablesRefused(TCusPageWeaver* editor) {
  std::string block;
  if (editor->HasRafFormat() && NativeStreamOfBlock(Clipboard().GetAsHandle(CF_RAF), block))
    return editor->TablesRefusedAtCaret(block, false);
  if (editor->HasRtfFormat() && !(block = Clipboard().GetAsHandle(CF_RTF)).empty())
    return editor->TablesRefusedAtCaret(block, true);
  const WideString& cells = SharedSettings().CopiedCellsText;
  if (!OneCellSelected(editor) || cells.empty()) return false;
  if (Clipboard().HasFormat(CF_UNICODETEXT)) return Clipboard().GetAsWideText() == cells;
  return Clipboard().HasFormat(CF_TEXT) && Clipboard().GetAsAnsiText() == WideToAnsi(cells);
}

// Whether the native block or the RTF on the clipboard holds a table.
bool ClipboardHoldsTables(TCusPageWeaver* editor) {
  std::string data;
  if (editor->HasRafFormat() && NativeStreamOfBlock(Clipboard().GetAsHandle(CF_RAF), data) &&
      DataHoldsTables(*editor, data, false))
    return true;
  return editor->HasRtfFormat() && !(data = Clipboard().GetAsHandle(CF_RTF)).empty() &&
         DataHoldsTables(*editor, data, true);
}

}  // namespace

TOutsideRtf::TOutsideRtf(TCusPageWeaver* editor, const std::string& baseFolder)
    : options_(editor->GetInnermostEditor()->GetRtfReadOptions()) {
  savedBase_ = options_->BasePath;
  savedLinked_ = options_->ReadLinkedPictures;
  options_->BasePath = baseFolder;
  options_->ReadLinkedPictures = false;
}

TOutsideRtf::~TOutsideRtf() {
  options_->BasePath = savedBase_;
  options_->ReadLinkedPictures = savedLinked_;
}

// Formats ---------------------------------------------------------------------------------------

bool TCusPageWeaver::HasRafFormat() { return CF_RAF && Clipboard().HasFormat(CF_RAF); }
bool TCusPageWeaver::HasRtfFormat() { return CF_RTF && Clipboard().HasFormat(CF_RTF); }

bool TCusPageWeaver::CanPaste() {
  TClipboard& c = Clipboard();
  for (Word f : {Word(CF_TEXT), CF_COMPONENT(), Word(CF_UNICODETEXT), Word(CF_BITMAP),
                 Word(CF_METAFILEPICT), HtmlClipboardFormat()})
    if (c.HasFormat(f)) return true;
  return HasRtfFormat() || HasRafFormat();
}

// Paste -----------------------------------------------------------------------------------------

// What came in from the last insertion at the caret of the innermost editor.
static bool SomethingInserted(TCusPageWeaver* editor) {
  return editor->GetInnermostEditor()->GetDocValue()->StreamInserted != 0;
}

void TCusPageWeaver::Paste() {
  TCusPageWeaver* inner = GetInnermostEditor();
  if (TEmbeddedDrawingControl* drawing = CaretDrawing(inner)) {
    drawing->RunDrawingCommand("PasteFromClipboard");
    return;
  }
  TSharedSettings& flags = SharedSettings();
  struct Pasting {
    TSharedSettings& f;
    explicit Pasting(TSharedSettings& flags) : f(flags) { f.Pasting = true; }
    ~Pasting() { f.Pasting = false; }
  } pasting(flags);
  // Over a block of selected cells (also while the cell it started in is edited) nothing can go
  // in, a paste inserting at one place: the person is told why, whatever the clipboard holds.
  const bool block = CellBlockSelected(this);
  const bool oneCell = !block && OneCellSelected(this);
  if (SharedSettings().ReadOnlyCells && oneCell) return;
  if (!CanChange(false)) return;
  if (block) {
    if (OnPasteError) OnPasteError(GetRootEditor(), "can not paste over selected cells");
    return;
  }
  if (oneCell && PastedTablesRefused(this)) {
    if (OnPasteError) OnPasteError(GetRootEditor(), "can not paste a form in a cell");
    return;
  }
  if (OnBeforePaste) {
    bool doPaste = true;
    OnBeforePaste(GetRootEditor(), doPaste);
    if (!doPaste) return;
  }
  bool tablesRefused = false;
  // Why RTF that nothing else on the clipboard stands in for could not be read.
  std::string unread;
  GetRootEditor()->readLosses_ = 0;
  GetRootEditor()->readNotice_.clear();
  GetRootEditor()->readInPart_.clear();
  try {
    bool done = HasRafFormat() && PasteRaf();
    if (!done && HasRtfFormat()) {
      done = PasteRtf();
      if (!done) unread = GetInnermostEditor()->GetRtfReadOptions()->ErrorMessage;
    }
    // Copied tables that could not go in here would come in as loose lines of their cells'
    // texts, the tables lost without a word: nothing comes in, and the person is told.
    tablesRefused = !done && ClipboardHoldsTables(this);
    if (!done && !tablesRefused) {
      // Text or a picture beside the RTF comes in instead; else another program's HTML page.
      TClipboard& c = Clipboard();
      if (c.HasFormat(CF_UNICODETEXT) || c.HasFormat(CF_TEXT) || c.HasFormat(CF_BITMAP) ||
          c.HasFormat(CF_DIB) || c.HasFormat(CF_METAFILEPICT)) {
        unread.clear();
        PasteOther();
      } else if (c.HasFormat(HtmlClipboardFormat())) {
        std::string why;
        if (PasteHtml(why)) unread.clear();
        else unread = why;
      }
    }
  } catch (const Exception& e) {
    // A reader or an insertion that failed on the way: what came in before stays (its undo step
    // is closed), and the person learns why the paste stopped.
    inner->GetDocValue()->Beep();
    if (SomethingInserted(this)) GetRootEditor()->readInPart_ = e.Message;
    else unread = e.Message;
  }
  if (flags.TablePasted) {
    flags.TablePasted = false;
    RenamePastedTables();
  }
  // Last: the handlers may close the editor (a message box runs the message loop), so all they
  // need is taken from it first and only the root editor is told.
  Word lost = 0;
  std::string notice;
  const TReadLossesEvent sayLosses = TakeReadLossesReport(lost, notice);
  TCusPageWeaver* root = GetRootEditor();
  const TPasteErrorEvent say = OnPasteError;
  // Data read only in part: what came in stays, and the person learns that more was there.
  std::string inPart;
  inPart.swap(root->readInPart_);
  if (say && tablesRefused) {
    say(root, "can not paste the copied form here");
  } else if (say && !unread.empty()) {
    // RTF that could not be read at all (and nothing else to paste): nothing came in, and the
    // person learns why; the reader's reason is in the root editor's LastFileError.
    root->LastFileError = unread;
    say(root, "can not read the pasted data");
  }
  if (sayLosses) sayLosses(root, lost, notice);
  if (say && !inPart.empty() && !tablesRefused) {
    root->LastFileError = inPart;
    say(root, "the pasted data was read in part");
  }
}

bool TCusPageWeaver::PasteRaf() {
  std::string stream;
  if (!NativeStreamOfBlock(Clipboard().GetAsHandle(CF_RAF), stream)) return false;
  TMemoryStream data(stream);
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  v->StreamInserted = 0;
  v->StreamReadWhole = false;
  if (InsertStream(data)) return true;
  if (SomethingInserted(this)) return true;
  // A block read whole of which nothing may stand at the caret (a list marker alone, copied
  // without its text) is the paste: the text beside it on the clipboard is the same copy, in
  // which the marker's number would come in as letters. Tables refused are said by the caller.
  v = GetInnermostEditor()->GetDocValue();
  if (v->StreamReadWhole && !ClipboardHoldsTables(this)) {
    v->Beep();
    return true;
  }
  return false;
}

// Another program's HTML offered without a text form comes in as an HTML page does when it is
// imported at the caret (插入→文件): through the office converter, from a copy in a private
// folder. Why nothing came (no converter, a page it cannot read) goes to Why.
bool TCusPageWeaver::PasteHtml(std::string& why) {
  const std::string page = Clipboard().GetAsHandle(HtmlClipboardFormat());
  if (page.find_first_not_of(" \t\r\n", 0) == std::string::npos) {
    why = "剪贴板上的 HTML 是空的";
    return false;
  }
  TPrivateFolder folder("kx-paste");
  const std::string file = folder / "剪贴板.html";
  try {
    if (folder.Made()) WriteFileAtomic(file, page);
  } catch (const std::exception&) {
  }
  if (!FileExists(file)) {
    why = "不能把剪贴板上的 HTML 写到临时文件夹";
    return false;
  }
  if (ImportForeignFile(file, true)) return true;
  why = "剪贴板上只有 HTML: " + LastFileError;
  return false;
}

bool TCusPageWeaver::PasteRtf() {
  if (!HasRtfFormat()) return false;
  const std::string rtf = Clipboard().GetAsHandle(CF_RTF);
  if (rtf.empty()) return false;
  std::string folder;
  GetPasteBaseFolder(folder);
  TOutsideRtf outside(GetInnermostEditor(), folder);
  TMemoryStream data(rtf);
  GetInnermostEditor()->GetDocValue()->StreamInserted = 0;
  if (InsertRtf(data)) return true;
  return SomethingInserted(this);
}

namespace {

// Bytes that another program offered without a charset (the X selection's "STRING" and "TEXT")
// arrive as one character a byte. When every character is one and, taken as bytes, they are
// UTF-8 text (IsUtf8Text), the text is that UTF-8 (the usual form here). Text offered with a
// charset is never decoded again: "Ã©" stays as it was copied.
bool DecodeUtf8ReadAsBytes(const WideString& text, WideString& decoded) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t ch : text) {
    if (ch > 0xFF) return false;
    bytes.push_back(char(ch));
  }
  if (!IsUtf8Text(bytes)) return false;
  decoded = Utf8ToWide(bytes);
  return true;
}

}  // namespace

void TCusPageWeaver::PasteOther() {
  TClipboard& c = Clipboard();
  const bool unicode = c.HasFormat(CF_UNICODETEXT), ansi = c.HasFormat(CF_TEXT);
  // Text offered both ways goes in as ANSI only when that keeps every letter in the caret's
  // style; UTF-16 text goes into a style that holds it (InsertWideText, InsertUnicodeRaw).
  if (WideString text;
      unicode && c.TextWithoutCharset() && DecodeUtf8ReadAsBytes(c.GetAsWideText(), text)) {
    InsertWideText(text);
  } else if (unicode && !(ansi && AnsiFormKeepsText(*this, c.GetAsAnsiText(), c.GetAsWideText()))) {
    PasteUnicodeText();
  } else if (ansi) {
    PasteText();
  } else if (!((c.HasFormat(CF_BITMAP) || c.HasFormat(CF_DIB)) && PasteBitmap(false))) {
    if (c.HasFormat(CF_METAFILEPICT)) PasteMetafile(false);
  }
}

void TCusPageWeaver::PasteText() {
  if (!Clipboard().HasFormat(CF_TEXT)) return;
  InsertText(Clipboard().GetAsAnsiText());
}

void TCusPageWeaver::PasteUnicodeText() {
  if (!Clipboard().HasFormat(CF_UNICODETEXT)) return;
  // UTF-16 units up to the first zero character; an odd last byte is no character.
  std::string bytes = Clipboard().GetAsHandle(CF_UNICODETEXT);
  bytes.resize(bytes.size() & ~size_t(1));
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == 0 && bytes[i + 1] == 0) {
      bytes.resize(i);
      break;
    }
  if (!bytes.empty()) InsertUnicodeRaw(bytes);
}

bool TCusPageWeaver::PasteBitmap(bool withText) {
  auto bitmap = std::make_unique<TBitmap>();
  try {
    if (!Clipboard().GetAsBitmap(*bitmap) || bitmap->Empty()) return false;
  } catch (const Exception&) {
    return false;  // a damaged picture
  }
  AnsiString name;
  if (withText && Clipboard().HasFormat(CF_TEXT)) name = Clipboard().GetAsAnsiText();
  return InsertPicture(name, std::move(bitmap), 0);
}

bool TCusPageWeaver::PasteMetafile(bool withText) {
  auto metafile = std::make_unique<TMetafile>();
  try {
    metafile->LoadFromBytes(Clipboard().GetAsHandle(CF_METAFILEPICT));
  } catch (const Exception&) {
    return false;
  }
  // A metafile without a resolution of its own counts in twips, 1440 to the inch.
  if (metafile->GetInch() == 0) metafile->SetInch(1440);
  if (metafile->Empty() || metafile->GetWidth() <= 0 || metafile->GetHeight() <= 0) return false;
  AnsiString name;
  if (withText && Clipboard().HasFormat(CF_TEXT)) name = Clipboard().GetAsAnsiText();
  const Integer width = metafile->GetWidth(), height = metafile->GetHeight();
  TMetafile* held = metafile.get();
  if (!InsertPicture(name, std::move(metafile), 0)) return false;
  TCusPageWeaver* e = GetInnermostEditor();
  auto* item = dynamic_cast<TKxPictureEle*>(e->GetCurItem());
  if (item && item->GetGraphic() == static_cast<TGraphic*>(held)) {
    const Integer itemNo = e->GetCurItemNo();
    e->SetItemIntPropCmd(itemNo, 4, width, false);
    e->SetItemIntPropCmd(itemNo, 5, height, true);
  }
  return true;
}

void TCusPageWeaver::GetPasteBaseFolder(std::string& folder) {
  folder.clear();
  static const Word hurl = RegisterClipboardFormat("HURL");
  if (!Clipboard().HasFormat(hurl)) return;
  const std::string bytes = Clipboard().GetAsHandle(hurl);
  const size_t at = bytes.find("SourceURL:");
  if (at == std::string::npos) return;
  size_t end = bytes.find_first_of(std::string("\0\n\r", 3), at + 10);
  if (end == std::string::npos) end = bytes.size();
  // The address is UTF-8, as file names are here: every letter of a folder's name stays.
  std::string address = bytes.substr(at + 10, end - at - 10);
  const std::string lower = LowerCase(address);
  bool http = false;
  if (lower.rfind("file://", 0) == 0) {
    address.erase(0, 7);
  } else if (lower.rfind("http://", 0) == 0) {
    address.erase(0, 7);
    http = true;
  }
  std::replace(address.begin(), address.end(), '/', '\\');
  const size_t slash = address.rfind('\\');
  address = slash == std::string::npos ? std::string() : address.substr(0, slash + 1);
  if (http) {
    std::replace(address.begin(), address.end(), '\\', '/');
    address = "http://" + address;
  }
  folder = address;
}

// Insertion of streams ----------------------------------------------------------------------------

bool TCusPageWeaver::InsertStream(TStream& stream) {
  const bool ok = RunInsertion([&](TDocValue& v) { return v.InsertNativeStream(stream); }, true);
  GetRootEditor()->readLosses_ |= Word(GetInnermostEditor()->ExtraOptions & kxrwLosses);
  NoteReadInPart(ok, false);
  return ok;
}

void TCusPageWeaver::AddReadNotice(const std::string& line) {
  std::string& notice = GetRootEditor()->readNotice_;
  if (!line.empty()) notice += (notice.empty() ? "" : "; ") + line;
}

void TCusPageWeaver::NoteReadInPart(bool whole, bool rtf) {
  if (whole || !SomethingInserted(this)) return;
  std::string why = rtf ? GetInnermostEditor()->GetRtfReadOptions()->ErrorMessage : std::string();
  if (why.empty()) why = "数据不完整";
  GetRootEditor()->readInPart_ = why;
}

TReadLossesEvent TCusPageWeaver::TakeReadLossesReport(Word& warnings, std::string& notice) {
  TCusPageWeaver* root = GetRootEditor();
  warnings = root->readLosses_;
  notice = std::move(root->readNotice_);
  root->readLosses_ = 0;
  root->readNotice_.clear();
  if (!warnings && notice.empty()) return nullptr;
  // A cell editor lies on the editor of its table, which reports for it.
  for (TWinControl* c = this; c; c = c->GetParent())
    if (auto* e = dynamic_cast<TCusPageWeaver*>(c); e && e->OnReadLosses) return e->OnReadLosses;
  return nullptr;
}

bool TCusPageWeaver::InsertNativeFile(const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return InsertStream(file);
  } catch (const Exception&) {
    return false;
  }
}

bool TCusPageWeaver::InsertRtf(TStream& stream) {
  TCusPageWeaver* e = GetInnermostEditor();
  const TWordSOpener* read = e->GetRtfReadOptions();
  const bool ok = RunInsertion([&](TDocValue& v) { return v.InsertRtfStream(stream); }, true);
  // What the reading left out is said as the import says it, when the paste or drop is over.
  AddReadNotice(RtfReadNotice(*read));
  NoteReadInPart(ok, true);
  return ok;
}

bool TCusPageWeaver::InsertRtfFile(const std::string& fileName) {
  TWordSOpener* options = GetInnermostEditor()->GetRtfReadOptions();
  const AnsiString savedBase = options->BasePath;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    options->BasePath = ExtractFilePath(fileName);
    const bool ok = InsertRtf(file);
    options->BasePath = savedBase;
    return ok;
  } catch (const Exception&) {
    options->BasePath = savedBase;
    options->ErrorCode = rtfCannotOpen;
    options->ErrorMessage = RtfResultMessage(rtfCannotOpen);
    return false;
  }
}

// Cut and delete ----------------------------------------------------------------------------------

void TCusPageWeaver::CutToClipboard() {
  TCusPageWeaver* inner = GetInnermostEditor();
  // In a site plan the selected figures go to the figure clipboard before they are removed, so
  // that the next paste brings them back.
  // A selection of the document is the document's to cut, as its copy is.
  if (TEmbeddedDrawingControl* drawing = CaretDrawing(inner); drawing && drawing == GetCaretDrawingToCopy()) {
    drawing->RunDrawingCommand("CutSelection");
    return;
  }
  if (SharedSettings().ReadOnlyCells && OneCellSelected(this)) return;
  if (!CanChange(false)) return;
  if (OnBeforeCut) OnBeforeCut(GetRootEditor());
  // The selection goes only when it reached the clipboard.
  if (!CopyDefChecked()) {
    inner->GetDocValue()->Beep();
    return;
  }
  DeleteSelection();
}

void TCusPageWeaver::DeleteSelection() {
  TCusPageWeaver* inner = GetInnermostEditor();
  if (TEmbeddedDrawingControl* drawing = CaretDrawing(inner))
    if (inner->GetDocValue()->ItemZoomer) {
      drawing->RunDrawingCommand("DeleteSelection");
      return;
    }
  if (inner != this) return inner->DeleteSelection();
  TDocValue* v = GetDocValue();
  // A selected block of table cells counts as a selection.
  if (!v->SelectionExists(false, true) || !CanChange(false)) return;
  if (v->DeleteSelection()) Changed();
  Invalidate();
}

// Copied cells ------------------------------------------------------------------------------------

void TCusPageWeaver::PrepareCopiedCells() {
  TSharedSettings& shared = SharedSettings();
  shared.CopiedCellsText.clear();
  Integer left = 0, top = 0, right = -1, bottom = -1;
  TInForm* current = GetCurrentTable();
  shared.CopyingCellBlock = current && GetSelCellBlock(left, top, right, bottom) > 1;
  if (shared.CopyingCellBlock)
    for (Integer r = top; r <= bottom; ++r) {
      for (Integer c = left; c <= right; ++c) {
        // A position covered by a merged cell has no text of its own.
        TInFormCell* cell = r < current->RowCount() && c < current->ColCount()
                                ? current->GetCell(r, c) : nullptr;
        if (cell) {
          WideString text;
          RetrieveDocTextW(*cell->GetEditingValue(), text);
          shared.CopiedCellsText += text;
        }
        shared.CopiedCellsText += u'\t';
      }
      shared.CopiedCellsText += u"\r\n";
    }
}

void TCusPageWeaver::FinishCopiedCells() { SharedSettings().CopyingCellBlock = false; }

// Pasted tables -----------------------------------------------------------------------------------

void TCusPageWeaver::RenamePastedTables() {
  TDocValue* v = GetDocValue();
  auto numberOf = [](const AnsiString& name, Integer& number) {
    if (name.rfind("Form", 0) != 0) return false;
    number = StrToIntDef(name.substr(4), 0);
    return true;
  };
  Integer largest = -1;
  for (Integer i = 0; i < v->ItemCount(); ++i) {
    auto* table = dynamic_cast<TInForm*>(v->GetItem(i));
    Integer n = 0;
    if (table && !table->JustPasted && numberOf(v->GetItemText(i), n))
      largest = std::max(largest, n);
  }
  // The new name is the item's name (what the table commands look tables up by) and its hint.
  for (Integer i = 0; i < v->ItemCount(); ++i) {
    auto* table = dynamic_cast<TInForm*>(v->GetItem(i));
    if (!table || !table->JustPasted) continue;
    table->JustPasted = false;
    const AnsiString name = "Form" + std::to_string(++largest);
    v->SetItemText(i, name);
    table->Hint = name;
  }
}

}  // namespace kx
