#pragma once
// Style templates: named sets of text and paragraph properties that can be applied to a text or
// paragraph style. Templates form a tree through their parent identifiers; what a template does
// not define comes from its ancestors, then from the set's default template (the one named
// "Usually"), and finally from the style sheet's style 0. Styles remember the template applied
// last and the properties changed by hand since; applying again keeps those unless reset.
#include <memory>
#include <vector>

#include "document/styles/StyleSheet.h"

namespace kx {

class TFormatMoBAN;
class TFormatMobanSet;

using TStyleMBs = AnsiString;
using TStyleMBIndex = Integer;

// The text properties of a template. The four style-sheet properties below are not theirs: they
// are never written, and a stream that sets one fails to load ("Inner Error").
class TmodeFontInfo : public TCustomFontEx {
  KX_CLASS(TmodeFontInfo)

 public:
  explicit TmodeFontInfo(TPersistent* owner) : TCustomFontEx(nullptr), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

class TmodePara : public TCustomKxParaInfo {
  KX_CLASS(TmodePara)

 public:
  explicit TmodePara(TPersistent* owner) : TCustomKxParaInfo(nullptr), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

class TmodeList : public TCusDataList {
  KX_CLASS(TmodeList)

 public:
  explicit TmodeList(TPersistent* owner) : TCusDataList(nullptr), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

class TFormatMoBAN : public TCollectionItem {
  KX_CLASS(TFormatMoBAN)

 public:
  explicit TFormatMoBAN(TCollection* set);
  ~TFormatMoBAN() override;

  const TStyleMBs& GetName() const { return name_; }
  void SetName(const TStyleMBs& value);
  // Created on first use: a random number unique in the set.
  TStyleMBIndex GetId();
  TStyleMBIndex IdIfAny() const { return id_; }
  TStyleMBIndex GetParentId() const { return parentId_; }
  // Links the parent when the set's sheet is not loading; a cycle raises "Inner Error" and leaves
  // ParentId -1.
  void SetParentId(TStyleMBIndex value);
  TFormatMoBAN* GetParent() const { return parent_; }
  const std::vector<TFormatMoBAN*>* Children() const { return children_.get(); }

  TmodeFontInfo* TextStyle() const { return textStyle_.get(); }
  TmodePara* ParaStyle() const { return paraStyle_.get(); }
  TmodeList* ListStyle() const { return listStyle_.get(); }
  TTextInfosC ValidTextProperties = 0;
  TSectionCharInfosC1 ValidParaProperties1 = 0;
  TSectionCharInfosC2 ValidParaProperties2 = 0;

  TFormatMobanSet* Set() const;
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  // Applies this template to text style Style (ParaStyle: the style's paragraph style, or nil).
  void ApplyToTextStyle(TCustomFontEx* style, TCustomKxParaInfo* paraStyle, bool reset);
  void ApplyToParaStyle(TCustomKxParaInfo* style, bool reset);

  // Walks this template and its ancestors, copying the properties they define within Allowed
  // that are not yet Done; answers the properties copied.
  TTextInfosC WalkText(TCustomFontEx* style, TTextInfosC allowed) const;
  TSectionCharInfos WalkPara(TCustomKxParaInfo* style, TSectionCharInfos allowed) const;

 private:
  friend class TFormatMobanSet;
  void LeaveParent();
  void AddChild(TFormatMoBAN* child);
  void RemoveChild(TFormatMoBAN* child);

  TStyleMBs name_;
  TStyleMBIndex id_ = 0;
  TStyleMBIndex parentId_ = -1;
  std::unique_ptr<TmodeFontInfo> textStyle_;
  std::unique_ptr<TmodePara> paraStyle_;
  std::unique_ptr<TmodeList> listStyle_;
  TFormatMoBAN* parent_ = nullptr;
  std::unique_ptr<std::vector<TFormatMoBAN*>> children_;
};

class TFormatMobanSet : public TCollection {
  KX_CLASS(TFormatMobanSet)

 public:
  explicit TFormatMobanSet(TFormat* sheet);
  ~TFormatMobanSet() override;
  TPersistent* GetOwner() const override;

  TFormatMoBAN* GetItem(Integer index) const { return static_cast<TFormatMoBAN*>(Items(index)); }
  TFormatMoBAN* Add() { return static_cast<TFormatMoBAN*>(TCollection::Add()); }
  Integer IndexOfId(TStyleMBIndex id) const;
  void Assign(const TPersistent* source) override;
  // Links every template to the one its ParentId names (after the sheet was loaded).
  void LinkParents();
  void ApplyDefaultToTextStyle(TCustomFontEx* style, TCustomKxParaInfo* paraStyle);
  void ApplyDefaultToParaStyle(TCustomKxParaInfo* style);

  TFormat* GetSheet() const { return sheet_; }
  // True when the set has a style sheet that is not being loaded (parents link, names are made).
  bool Linking() const;
  TFormatMoBAN* GetDefault() const { return default_; }

  // The pattern of new template names, with one integer placeholder.
  AnsiString DefStyleName;

 private:
  friend class TFormatMoBAN;
  Integer nameCounter_ = 0;
  TFormatMoBAN* default_ = nullptr;
  TFormat* sheet_;
};

// The name of the default template.
extern const char* const DefaultStyleTemplateName;  // "Usually"

// Registers the template classes with the class registry (start-up and tests call it).
void RegisterStyleTemplateClasses();

}  // namespace kx
