// The path selector behind SelectSingleNode and SelectNodes: a small subset of XPath. A path is
// split into steps at "/" (a leading "/" starts at the document, "//" searches descendants);
// each step is a name ("*" for any) with predicates: [@attr] present and not empty, [!attr]
// absent or empty, [n] the n-th candidate from 0, [@attr="value"] and [@attr!="value"] (letter
// case ignored; a value ending in "*" compares the start), and name@attr for the attribute node
// of the first candidate. Names and values compare without regard to ASCII letter case.
// Malformed paths select what their parse yields; the selector raises nothing.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQxmldom.h"

class TXPathPredicate {
public:
    enum class Kind : std::uint8_t {
        Equals = 0,
        Differs = 1,
        Present = 2,
        Absent = 3,
        AttributeSelection = 4,
        Position = 5,
    };

    TXPathPredicate(const QString& key, const QString& value, Kind kind)
        : m_key(key), m_value(value), m_kind(kind) {}

    const QString& Key() const { return m_key; }
    const QString& Value() const { return m_value; }
    Kind GetKind() const { return m_kind; }
    // Whether the candidate at `index` of its step passes (kinds 0, 1, 2, 3 and 5).
    bool Accepts(IXMLNode* candidate, std::int32_t index) const;

private:
    QString m_key;
    QString m_value;
    Kind m_kind;
};

// One step of a path.
class TXPathMatch {
public:
    explicit TXPathMatch(const QString& stepText);

    const QString& Name() const { return m_name; }
    bool Descendant() const { return m_descendant; }
    const std::vector<TXPathPredicate>& Predicates() const { return m_predicates; }

private:
    // Parses the bracket at `open`; answers where the scan goes on.
    qsizetype ParseBracket(const QString& text, qsizetype open);

    std::vector<TXPathPredicate> m_predicates;
    QString m_name;
    bool m_descendant = false;
};

// A parsed path.
class TXPathLite {
public:
    explicit TXPathLite(const QString& path);

    // A new list (without owner) of the nodes the path selects from `start`; in first-only mode
    // the evaluation stops as soon as one node is found.
    XmlPtr<IXMLNodeList> SelectNodes(IXMLNode* start, bool firstOnly) const;
    const std::vector<TXPathMatch>& Steps() const { return m_steps; }

private:
    std::vector<TXPathMatch> m_steps;
};

// SelectSingleNode and SelectNodes of a node: a path beginning with "/" starts at the node's
// owner document when it has one, any other path at the node.
XmlPtr<IXMLNodeList> SelectXMLNodes(IXMLNode* node, const QString& path, bool firstOnly);
