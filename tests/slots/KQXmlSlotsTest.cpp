// Slot numbers of the main program's XML document model interfaces: every unit of the program
// calls them by these slots.
#include "kqcontrols/KQxmldom.h"
// Qt's keyword macro would take the name of the slots namespace.
#undef slots
#include "InterfaceSlots.h"

using namespace slots;

namespace {

// Builds the rows shared by the node interfaces, read through the given Interface. If an interface
// declared a new virtual function with an inherited name but other parameters, it would hide the
// inherited one, and the row would read the new function's slot and fail. The name is passed as
// text because a template parameter has no spelling at run time.
template <class Interface>
std::vector<Slot> NodeSlots(const char* name) {
    std::vector<Slot> result;
    // The 42 node operations fill slots 3 to 44, so the first operation an interface adds to them
    // lands at 45. The three IUnknown functions come last, which does no harm: a row carries its
    // own number, and its place in the list does not count.
    const std::vector<Slot> own = {
        SLOT(Interface, Attributes, 3),
        SLOT(Interface, ChildNodes, 4),
        SLOT(Interface, FirstChild, 5),
        SLOT(Interface, LastChild, 6),
        SLOT(Interface, NextSibling, 7),
        SLOT(Interface, NodeName, 8),
        SLOT(Interface, NodeType, 9),
        SLOT(Interface, NodeValue, 10),
        SLOT(Interface, OwnerDocument, 11),
        SLOT(Interface, ParentNode, 12),
        SLOT(Interface, PreviousSibling, 13),
        SLOT(Interface, SetNodeValue, 14),
        SLOT(Interface, SetParentNode, 15),
        SLOT(Interface, InsertBefore, 16),
        SLOT(Interface, ReplaceChild, 17),
        SLOT(Interface, RemoveChild, 18),
        SLOT(Interface, AppendChild, 19),
        SLOT(Interface, HasChildNodes, 20),
        SLOT(Interface, IsTextElement, 21),
        SLOT(Interface, CloneNode, 22),
        SLOT(Interface, CloneNodeTo, 23),
        SLOT(Interface, GetAttribute, 24),
        SLOT(Interface, SetAttribute, 25),
        SLOT(Interface, RemoveAttribute, 26),
        SLOT(Interface, GetAttributeNode, 27),
        SLOT(Interface, SetAttributeNode, 28),
        SLOT(Interface, RemoveAttributeNode, 29),
        SLOT(Interface, GetElementsByTagName, 30),
        SLOT(Interface, Text, 31),
        SLOT(Interface, SetText, 32),
        SLOT(Interface, XML, 33),
        SLOT(Interface, WriteToStream, 34),
        SLOT(Interface, IsEmpty, 35),
        SLOT(Interface, DOMNode, 36),
        SLOT(Interface, SelectSingleNode, 37),
        SLOT(Interface, SelectNodes, 38),
        SLOT(Interface, ChildValue, 39),
        SLOT(Interface, SetChildValue, 40),
        SLOT(Interface, AddChild, 41),
        SLOT(Interface, AddElement, 42),
        SLOT(Interface, ChildNode, 43),
        SLOT(Interface, AttributeNode, 44),
        SLOT(Interface, QueryInterface, 0),
        SLOT(Interface, AddRef, 1),
        SLOT(Interface, Release, 2),
    };
    // The loop takes a copy, since the rows of own are const and the name has to be changed.
    for (Slot slot : own) {
        // SLOT turns its argument into text before the template is filled in, so the rows here are
        // all named "Interface::...". Keeping the part from "::" on and putting the real name in
        // front turns "Interface::Attributes" into "IXMLElement::Attributes"; without this a
        // failure would not tell which of the interfaces broke.
        slot.name = name + slot.name.substr(slot.name.find("::"));
        result.push_back(slot);
    }
    return result;
}

}  // namespace

// Checks the node operations on twelve interfaces first, then the operations that single
// interfaces add after slot 44. A change to the common node operations therefore shows up once for
// each interface that sees it.
TEST(InterfaceSlots, XmlNodeInterfaces) {
    // The braced list holds finished vectors of the same type and lives until the loop ends. A new
    // node interface is covered only once it has an entry here, and its text must match the
    // template argument, as nothing ties the two together.
    for (const auto& expected :
         {NodeSlots<IXMLNode>("IXMLNode"), NodeSlots<IXMLNodeInternal>("IXMLNodeInternal"),
          NodeSlots<IXMLElement>("IXMLElement"), NodeSlots<IXMLAttr>("IXMLAttr"),
          NodeSlots<IXMLProcessingInstruction>("IXMLProcessingInstruction"),
          NodeSlots<IXMLCharacterData>("IXMLCharacterData"), NodeSlots<IXMLText>("IXMLText"),
          NodeSlots<IXMLCDATASection>("IXMLCDATASection"),
          NodeSlots<IXMLDocumentType>("IXMLDocumentType"), NodeSlots<IXMLComment>("IXMLComment"),
          NodeSlots<IXMLDocumentFragment>("IXMLDocumentFragment"),
          NodeSlots<IXMLDocument>("IXMLDocument")})
        ExpectSlots(expected);
    // Slot 45 means something different in each branch: SetTagName on an element, Name on an
    // attribute, Data on character data. The character data operations take 45 to 52, which is why
    // SplitText is 53 in both IXMLText and IXMLCDATASection. For the document type and the
    // comment, checking ReplaceData at 52 reaches the end of that same block.
    ExpectSlots({
        SLOT(IXMLNodeInternal, ClearOwnerDocument, 45),
        SLOT(IXMLNodeInternal, ClearParentNode, 46),
        SLOT(IXMLNodeInternal, RegisterChildNode, 47),
        SLOT(IXMLNodeInternal, RegisterChildNodes, 48),
        SLOT(IXMLNodeInternal, CreateHostedNode, 49),
        SLOT(IXMLNodeInternal, SetTag, 50),
        SLOT(IXMLElement, SetTagName, 45),
        SLOT(IXMLAttr, Name, 45),
        SLOT(IXMLAttr, Specified, 46),
        SLOT(IXMLAttr, Value, 47),
        SLOT(IXMLAttr, SetValue, 48),
        SLOT(IXMLProcessingInstruction, Data, 45),
        SLOT(IXMLProcessingInstruction, Target, 46),
        SLOT(IXMLCharacterData, Data, 45),
        SLOT(IXMLCharacterData, Length, 46),
        SLOT(IXMLCharacterData, SetData, 47),
        SLOT(IXMLCharacterData, SubstringData, 48),
        SLOT(IXMLCharacterData, AppendData, 49),
        SLOT(IXMLCharacterData, InsertData, 50),
        SLOT(IXMLCharacterData, DeleteData, 51),
        SLOT(IXMLCharacterData, ReplaceData, 52),
        SLOT(IXMLText, SplitText, 53),
        SLOT(IXMLCDATASection, SplitText, 53),
        SLOT(IXMLDocumentType, ReplaceData, 52),
        SLOT(IXMLComment, ReplaceData, 52),
    });
}

// The document's own operations run from 45 to 71, directly after the node block, so one more
// operation in that block would move all 27 of them. The getters for version, encoding and
// standalone are at 66 to 68, with their setters 3 further on at 69 to 71. IXMLParseError is not a
// node and starts at 3.
TEST(InterfaceSlots, XmlDocumentInterfaces) {
    ExpectSlots({
        SLOT(IXMLDocument, DocType, 45),
        SLOT(IXMLDocument, GetDocumentElement, 46),
        SLOT(IXMLDocument, SetDocumentElement, 47),
        SLOT(IXMLDocument, PreserveWhiteSpace, 48),
        SLOT(IXMLDocument, SetPreserveWhiteSpace, 49),
        SLOT(IXMLDocument, CreateAttribute, 50),
        SLOT(IXMLDocument, CreateCDATASection, 51),
        SLOT(IXMLDocument, CreateComment, 52),
        SLOT(IXMLDocument, CreateDocType, 53),
        SLOT(IXMLDocument, CreateDocumentFragment, 54),
        SLOT(IXMLDocument, CreateElement, 55),
        SLOT(IXMLDocument, CreateEntityReference, 56),
        SLOT(IXMLDocument, CreateProcessingInstruction, 57),
        SLOT(IXMLDocument, CreateTextNode, 58),
        SLOT(IXMLDocument, Load, 59),
        SLOT(IXMLDocument, LoadFromStream, 60),
        SLOT(IXMLDocument, SaveToFile, 61),
        SLOT(IXMLDocument, SaveToStream, 62),
        SLOT(IXMLDocument, LoadXML, 63),
        SLOT(IXMLDocument, GetDocBinding, 64),
        SLOT(IXMLDocument, ParseError, 65),
        SLOT(IXMLDocument, GetVersion, 66),
        SLOT(IXMLDocument, GetEncoding, 67),
        SLOT(IXMLDocument, GetStandalone, 68),
        SLOT(IXMLDocument, SetVersion, 69),
        SLOT(IXMLDocument, SetEncoding, 70),
        SLOT(IXMLDocument, SetStandalone, 71),
        SLOT(IXMLParseError, ErrorCode, 3),
        SLOT(IXMLParseError, FilePos, 4),
        SLOT(IXMLParseError, Line, 5),
        SLOT(IXMLParseError, LinePos, 6),
        SLOT(IXMLParseError, Reason, 7),
        SLOT(IXMLParseError, SrcText, 8),
        SLOT(IXMLParseError, URL, 9),
    });
}

// The 13 operations of IXMLCustomList fill 3 to 15 and are checked again through the node list and
// the named map. Both add their own from 16, so slot 16 is AddNode in one and GetNamedItem in the
// other, and a call by slot must know which it holds. Pairs such as Item and ItemByName need
// separate names here: SlotOf cannot deduce its type from an overloaded one.
TEST(InterfaceSlots, XmlListInterfaces) {
    ExpectSlots({
        SLOT(IXMLCustomList, Count, 3),
        SLOT(IXMLCustomList, Item, 4),
        SLOT(IXMLCustomList, ItemByName, 5),
        SLOT(IXMLCustomList, Add, 6),
        SLOT(IXMLCustomList, IndexOf, 7),
        SLOT(IXMLCustomList, Insert, 8),
        SLOT(IXMLCustomList, Remove, 9),
        SLOT(IXMLCustomList, Delete, 10),
        SLOT(IXMLCustomList, Clear, 11),
        SLOT(IXMLCustomList, FindNode, 12),
        SLOT(IXMLCustomList, IndexOfName, 13),
        SLOT(IXMLCustomList, RemoveByName, 14),
        SLOT(IXMLCustomList, GetEnumerator, 15),
        SLOT(IXMLNodeList, Count, 3),
        SLOT(IXMLNodeList, Item, 4),
        SLOT(IXMLNodeList, ItemByName, 5),
        SLOT(IXMLNodeList, Add, 6),
        SLOT(IXMLNodeList, IndexOf, 7),
        SLOT(IXMLNodeList, Insert, 8),
        SLOT(IXMLNodeList, Remove, 9),
        SLOT(IXMLNodeList, Delete, 10),
        SLOT(IXMLNodeList, Clear, 11),
        SLOT(IXMLNodeList, FindNode, 12),
        SLOT(IXMLNodeList, IndexOfName, 13),
        SLOT(IXMLNodeList, RemoveByName, 14),
        SLOT(IXMLNodeList, GetEnumerator, 15),
        SLOT(IXMLNamedNodeMap, Count, 3),
        SLOT(IXMLNamedNodeMap, Item, 4),
        SLOT(IXMLNamedNodeMap, ItemByName, 5),
        SLOT(IXMLNamedNodeMap, Add, 6),
        SLOT(IXMLNamedNodeMap, IndexOf, 7),
        SLOT(IXMLNamedNodeMap, Insert, 8),
        SLOT(IXMLNamedNodeMap, Remove, 9),
        SLOT(IXMLNamedNodeMap, Delete, 10),
        SLOT(IXMLNamedNodeMap, Clear, 11),
        SLOT(IXMLNamedNodeMap, FindNode, 12),
        SLOT(IXMLNamedNodeMap, IndexOfName, 13),
        SLOT(IXMLNamedNodeMap, RemoveByName, 14),
        SLOT(IXMLNamedNodeMap, GetEnumerator, 15),
        SLOT(IXMLNodeList, AddNode, 16),
        SLOT(IXMLNodeList, Reset, 17),
        SLOT(IXMLNodeList, NextNode, 18),
        SLOT(IXMLNamedNodeMap, GetNamedItem, 16),
        SLOT(IXMLNamedNodeMap, SetNamedItem, 17),
        SLOT(IXMLNamedNodeMap, RemoveNamedItem, 18),
        SLOT(IXMLNodeListEnumerator, GetCurrent, 3),
        SLOT(IXMLNodeListEnumerator, MoveNext, 4),
    });
}

// The fifteen operations are listed without a gap from 3 to 17. UndoRead comes before the reading
// operations, at 10 against ReadChar's 11, so moving it next to them in the declaration would
// change the numbers its callers use.
TEST(InterfaceSlots, XmlTextStreamInterface) {
    ExpectSlots({
        SLOT(IXMLTextStream, GetCodePage, 3),
        SLOT(IXMLTextStream, SetCodePage, 4),
        SLOT(IXMLTextStream, GetOutputFormat, 5),
        SLOT(IXMLTextStream, SetOutputFormat, 6),
        SLOT(IXMLTextStream, IncreaseIndent, 7),
        SLOT(IXMLTextStream, DecreaseIndent, 8),
        SLOT(IXMLTextStream, WriteIndent, 9),
        SLOT(IXMLTextStream, UndoRead, 10),
        SLOT(IXMLTextStream, ReadChar, 11),
        SLOT(IXMLTextStream, ReadString, 12),
        SLOT(IXMLTextStream, AppendToBuffer, 13),
        SLOT(IXMLTextStream, TakeBuffer, 14),
        SLOT(IXMLTextStream, BufferLength, 15),
        SLOT(IXMLTextStream, ClearBuffer, 16),
        SLOT(IXMLTextStream, WriteString, 17),
    });
}
