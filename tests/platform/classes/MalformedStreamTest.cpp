// Damaged component streams: every failure is an EReadError (or EClassNotFound for a class that
// is not registered), nothing is read past the data, and no half-read object stays in its owner.
#include <gtest/gtest.h>

#include "FixtureClasses.h"
#include "platform/classes/ObjectText.h"
#include "support/FuzzMutate.h"

// The entry point of the libFuzzer target, declared outside the namespace with C linkage so that
// it links to the same function the fuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

using namespace std::string_literals;

class MalformedStream : public ::testing::Test {
 protected:
  // Readers look classes up by the name in the stream, so registration has to come before any
  // read. It may be repeated for each test.
  void SetUp() override { RegisterFixtureClasses(); }
};

// The message of the exception reading Bytes raises ("" when it succeeds).
template <class E = EReadError>
std::string ReadError(const std::string& bytes) {
  // Only E and its subclasses are turned into a message. Any other exception leaves the function
  // and fails the test, so a case also checks the type of its error. An object that is read
  // successfully is freed by the unique_ptr.
  try {
    TMemoryStream m(bytes);
    std::unique_ptr<TComponent> c(ReadComponent(m, nullptr));
  } catch (const E& e) {
    return e.Message;
  }
  return "";
}

// Reads every proper prefix of each fixture, from 0 bytes up to one byte short, through the reader
// that fits its format. Acceptance of a prefix is a failure in itself, which is why ADD_FAILURE
// follows the reads.
TEST_F(MalformedStream, TruncationAtEveryByteIsAReadError) {
  for (const char* name : {"fpc/component.bin", "fpc/collection.bin", "fpc/resource.bin"}) {
    std::string bytes = ReadFixture(name);
    ASSERT_FALSE(bytes.empty());
    for (size_t n = 0; n < bytes.size(); ++n) {
      TMemoryStream m(bytes.substr(0, n));
      try {
        if (std::string(name) == "fpc/collection.bin") {
          TOwnedCollection items(nullptr, TFixtureItem::StaticClass());
          ReadCollection(m, &items);
        } else if (std::string(name) == "fpc/resource.bin") {
          TFixtureRoot root(nullptr);
          ReadComponentRes(m, &root);
          // Children that were complete stay; the one cut short is gone.
          for (Integer i = 0; i < root.ComponentCount(); ++i)
            EXPECT_FALSE(root.Components(i)->HasState(csLoading | csReading));
        } else {
          std::unique_ptr<TComponent> c(ReadComponent(m, nullptr));
        }
        ADD_FAILURE() << name << " cut at " << n << " was accepted";
      } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, SReadError) << name << " cut at " << n;
      } catch (const EInvalidImage&) {
        EXPECT_LT(n, 3u) << name;  // the resource header's first bytes
      }
    }
  }
}

TEST_F(MalformedStream, BadValuesNameTheirError) {
  // The parts of a stream: the signature, the class name with its length (0x0c is 12), and an
  // empty component name. Cases append properties as a name with its length, a type byte and a
  // value. The s suffix keeps the embedded zero bytes, which a plain literal would cut at.
  const std::string head = "TPF0\x0cTFixtureRoot\x00"s;
  // The first zero ends the property list and the second the list of children.
  const std::string end = "\x00\x00"s;
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows:
  // "\x05Count" would read the C as part of the escape. Lengths are little-endian, so ff ff ff 7f
  // claims 2147483647 bytes and ff ff ff ff is -1. In the skipped case Foo is unknown too, yet
  // SReadError is expected: a value is skipped before its missing property is reported.
  const Case cases[] = {
      {"signature", "TPF1\x0cTFixtureRoot\x00\x00\x00"s, SInvalidImage},
      {"ident for integer", head + "\x05" "Count\x07\x01x"s + end, SInvalidPropertyValue},
      {"type 21 string", head + "\x07" "Caption\x15\x01\x00\x00\x00xx"s + end, SInvalidPropertyValue},
      {"unknown type byte", head + "\x05" "Count\x16"s + end, SInvalidPropertyValue},
      {"unknown enum name", head + "\x04Kind\x07\x03" "fkX"s + end, SInvalidPropertyValue},
      {"unknown set element", head + "\x07Options\x0b\x03" "foX\x00"s + end, SInvalidPropertyValue},
      {"char of two bytes", head + "\x06Letter\x06\x02QQ"s + end, SInvalidPropertyValue},
      {"collection into a set", head + "\x07Options\x0e\x00"s + end, SInvalidPropertyValue},
      {"unknown property", head + "\x05" "Bogus\x02\x01"s + end, "Property Bogus does not exist"},
      {"unknown nested", head + "\x08Part.Foo\x02\x01"s + end, "Property Part.Foo does not exist"},
      {"path through a scalar", head + "\x07" "Count.X\x02\x01"s + end, "Property Count.X does not exist"},
      {"huge LString", head + "\x08LongText\x0c\xff\xff\xff\x7f"s + end, SReadError},
      {"negative LString", head + "\x08LongText\x0c\xff\xff\xff\xff"s + end, SReadError},
      {"huge WString", head + "\x07" "Caption\x12\x00\x00\x00\x40"s + end, SReadError},
      {"huge Binary", head + "\x04" "Blob\x0a\x00\x00\x00\x10"s + end, SReadError},
      {"huge unknown skipped", head + "\x03" "Foo\x0a\xf0\xff\xff\x7f"s + end, SReadError},
      {"bad component name", "TPF0\x0cTFixtureRoot\x02" "1x\x00\x00"s, "'1x' is not a valid component name"},
      {"duplicate child names", head + "\x00\x0dTFixtureChild\x01" "A\x00\x00\x0dTFixtureChild\x01" "A\x00\x00\x00"s,
       "A component named A already exists"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.bytes), c.message) << c.what;
}

TEST_F(MalformedStream, OnlyRegisteredComponentClassesAreCreated) {
  EXPECT_EQ(ReadError<EClassNotFound>("TPF0\x07TNoSuch\x00\x00\x00"s), "Class TNoSuch not found");
  // Registered but not a component.
  EXPECT_EQ(ReadError<EClassNotFound>("TPF0\x0cTFixtureItem\x00\x00\x00"s), "Class TFixtureItem not found");
  EXPECT_THROW(FindClass("TNoSuch"), EClassNotFound);
  // Lookup by name ignores case and gives the very record that StaticClass returns.
  EXPECT_EQ(GetClass("tfixtureroot"), TFixtureRoot::StaticClass());
}

TEST_F(MalformedStream, DeepNestingIsRefused) {
  // Foo is no property, so its value is only skipped, and skipping 5000 lists inside each other
  // must hit the depth limit as well. Each 01 opens a list and each 00 closes one.
  std::string lists = "TPF0\x0cTFixtureRoot\x00\x03" "Foo"s + std::string(5000, '\x01') + std::string(5000, '\x00') +
                      "\x00\x00"s;
  EXPECT_EQ(ReadError(lists), SInvalidImage);
  std::string kids = "TPF0\x0cTFixtureRoot\x00\x00"s;
  // Every child starts inside the one before it: a class name, an empty name and the end of its
  // properties, but no end of its own children yet.
  for (int i = 0; i < 500; ++i) kids += "\x0dTFixtureChild\x00\x00"s;
  // Closes the 500 children and the root, so depth is the only thing wrong with this stream.
  kids += std::string(501, '\x00');
  EXPECT_EQ(ReadError(kids), SInvalidImage);
  // The text parser has a nesting limit too, and reports it as a parser error instead of a read
  // error.
  std::string text = "object A: T\r\n  X = " + std::string(5000, '(') + std::string(5000, ')') + "\r\nend\r\n";
  TMemoryStream in(text), out;
  EXPECT_THROW(ObjectTextToBinary(in, out), EParserError);
}

TEST_F(MalformedStream, FailedChildOrItemLeavesNothingHalfBuiltInItsOwner) {
  // ChildA completes; ChildB fails on a bad value.
  std::string bytes = "TPF0\x0cTFixtureRoot\x01R\x00"s + "\x0dTFixtureChild\x01" "A\x00\x00"s +
                      "\x0dTFixtureChild\x01" "B\x05Level\x07\x01x\x00\x00\x00"s;
  TFixtureRoot root(nullptr);
  TMemoryStream m(bytes);
  EXPECT_THROW(ReadComponent(m, &root), EReadError);
  // B was already being built when the error came; it has to be gone from the root, and neither
  // the root nor A may keep a loading state.
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0)->GetName(), "A");
  EXPECT_FALSE(root.HasState(csLoading | csReading));
  EXPECT_FALSE(root.Components(0)->HasState(csLoading | csReading));

  // The second item fails: the collection keeps the complete first item only.
  std::string items = "\x0e\x01\x07" "Caption\x06\x01x\x00\x01\x05Value\x06\x01y\x00\x00"s;
  TOwnedCollection coll(nullptr, TFixtureItem::StaticClass());
  TMemoryStream cm(items);
  EXPECT_THROW(ReadCollection(cm, &coll), EReadError);
  ASSERT_EQ(coll.Count(), 1);
  EXPECT_EQ(static_cast<TFixtureItem*>(coll.Items(0))->Caption, "x");
}

TEST_F(MalformedStream, ResourceHeaderIsChecked) {
  TFixtureRoot root(nullptr);
  // A header is ff, the type 0a 00, a zero-terminated name, two bytes of flags and a four-byte
  // size. The first case has a wrong first byte, the second a wrong type.
  for (const std::string& bytes : {"\xfe\x0a\x00X\x00\x30\x10\x00\x00\x00\x00"s, "\xff\x0b\x00X\x00"s}) {
    TMemoryStream m(bytes);
    EXPECT_THROW(ReadComponentRes(m, &root), EInvalidImage);
  }
  // The header itself is valid, but it claims 255 bytes where only the 4 of the signature follow,
  // so this is a read error and not an invalid image.
  TMemoryStream m("\xff\x0a\x00X\x00\x30\x10\xff\x00\x00\x00TPF0"s);  // size past the end
  EXPECT_THROW(ReadComponentRes(m, &root), EReadError);
}

TEST_F(MalformedStream, FuzzEntryPointSurvivesMutationsOfTheFixtures) {
  std::vector<std::string> seeds = {ReadFixture("fpc/component.bin"), ReadFixture("fpc/collection.bin"),
                                    ReadFixture("fpc/resource.bin")};
  TMemoryStream text;
  {
    TMemoryStream in(seeds[0]);
    ObjectBinaryToText(in, text);
  }
  // The text form of the component joins the binary seeds, so mutations also start from input in
  // text syntax.
  seeds.push_back(text.Bytes());
  RunFuzzMutations(seeds, 4000, FuzzTarget(&LLVMFuzzerTestOneInput));
  RunFuzzCorpus("component_stream", FuzzTarget(&LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx::test
