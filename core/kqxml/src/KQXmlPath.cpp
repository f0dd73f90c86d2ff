/*
 * Evaluates a small XPath-like language over DOM nodes. A path is first cut at its slashes into
 * steps, and each step is parsed into a name, a descendant flag and a list of predicates.
 * Selection then runs the steps in order: the nodes one step lets through are the contexts of the
 * next, and the output of the last step becomes the result. A path with a leading slash starts
 * from the owner document, if there is one, instead of the given node.
 */
#include "kqcontrols/KQXmlPath.h"

#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlText.h"

namespace {

using Nodes = std::vector<XmlPtr<IXMLNode>>;

// The index of the double quote that closes a value starting at `from` (a doubled double quote
// is part of the value), or -1; `value` receives the text with doubled quotes made single.
qsizetype ClosingQuote(const QString& text, qsizetype from, QString* value) {
    // With `a""b"` read from 0, the pair at 1 and 2 adds one quote, the quote at 4 closes, and
    // `value` is `a"b`.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] != u'"') {
            if (value) *value += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            if (value) *value += u'"';
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// Trims spaces and control characters from both ends.
QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] <= u' ') ++first;
    while (end > first && text[end - 1] <= u' ') --end;
    return text.mid(first, end - first);
}

bool NameMatches(IXMLNode* node, const QString& name) {
    return name == u"*" || XMLSameName(node->NodeName(), name);
}

// Copies the list into a vector that holds a reference to each child, so callers can filter or
// move the entries freely.
Nodes Children(IXMLNode* node) {
    Nodes children;
    XmlPtr<IXMLNodeList> list = node->ChildNodes();
    for (std::int32_t i = 0; i < list->Count(); ++i) children.push_back(list->Item(i));
    return children;
}

Nodes ElementChildren(IXMLNode* node, const QString& name) {
    Nodes matches;
    for (XmlPtr<IXMLNode>& child : Children(node))
        if (child->NodeType() == ELEMENT_NODE && NameMatches(child.Get(), name))
            matches.push_back(std::move(child));
    return matches;
}

// The elements of that name below `node`, not looking inside a match.
Nodes SearchDescendants(IXMLNode* node, const QString& name, bool firstOnly) {
    Nodes found = ElementChildren(node, name);
    if (!found.empty() && firstOnly) return found;
    // Fixed before the loop because `found` grows with deeper nodes, while only these first
    // entries are children to be passed over.
    const std::size_t matches = found.size();
    for (const XmlPtr<IXMLNode>& child : Children(node)) {
        const bool isMatch = std::any_of(found.begin(), found.begin() + matches,
                                         [&](const auto& m) { return m.Get() == child.Get(); });
        if (isMatch) continue;
        Nodes below = SearchDescendants(child.Get(), name, firstOnly);
        if (firstOnly && below.size() > 1) below.resize(1);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

bool IsNonNegativeInteger(const QString& text, std::int32_t& number) {
    bool ok = false;
    number = text.toInt(&ok);
    // `toInt` accepts a sign, so "+1" and "-0" have to be refused here.
    return ok && number >= 0 && !text.startsWith(u'+') && !text.startsWith(u'-');
}

}  // namespace

bool TXPathPredicate::Accepts(IXMLNode* candidate, std::int32_t index) const {
    switch (m_kind) {
        case Kind::Present:
            // An attribute with an empty value counts as absent, here and in the opposite test
            // below.
            return !candidate->GetAttribute(m_key).isEmpty();
        case Kind::Absent:
            return candidate->GetAttribute(m_key).isEmpty();
        case Kind::Position:
            // SelectNodes passes a zero-based place among the candidates of one context, so
            // `a/b[0]` takes the first b below each a.
            return QString::number(index) == m_value;
        case Kind::Equals:
        case Kind::Differs: {
            // Letter case is ignored for ASCII only, and a final `*` asks for a prefix: `Ab*`
            // accepts "abc".
            const QString actual = XMLLowerAscii(candidate->GetAttribute(m_key));
            const QString wanted = XMLLowerAscii(m_value);
            const bool same =
                wanted.endsWith(u'*') ? actual.startsWith(wanted.chopped(1)) : actual == wanted;
            return m_kind == Kind::Equals ? same : !same;
        }
        case Kind::AttributeSelection:
            // SelectNodes acts on this kind itself before it would call this method.
            return true;
    }
    return false;
}

// The step still carries its leading slashes, which tell a descendant step from a child step. The
// name is whatever stands before the first `[` or `@`; later text outside predicates is ignored.
TXPathMatch::TXPathMatch(const QString& stepText) {
    const QString text = TrimControls(stepText);
    qsizetype i = 0;
    if (text.startsWith(QLatin1String("//")) && text.size() >= 3) {
        m_descendant = true;
        i = 2;
    } else if (text.startsWith(u'/') && text.size() >= 2) {
        i = 1;
    }
    QString buffer;
    bool predicateSeen = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'[') {
            if (!predicateSeen) m_name = buffer;
            predicateSeen = true;
            i = ParseBracket(text, i);
        } else if (c == u'@') {
            if (!predicateSeen) m_name = buffer;
            // The key runs to the next `@` or the end, so a bracket after it would be read as part
            // of the key.
            qsizetype end = text.indexOf(u'@', i + 1);
            if (end < 0) end = text.size();
            m_predicates.emplace_back(text.mid(i + 1, end - i - 1), QString(),
                                      TXPathPredicate::Kind::AttributeSelection);
            i = end;
        } else {
            if (!predicateSeen) buffer += c;
            ++i;
        }
    }
    if (!predicateSeen) m_name = buffer;
}

// Adds the predicate that starts at `open` and returns where to go on reading. In `b[@k="v"]`,
// `open` is 1, the key "k" ends at the `=` at 4, the value is read from 6, its quote closes at 7,
// and 9 is returned, just past the `]`.
qsizetype TXPathMatch::ParseBracket(const QString& text, qsizetype open) {
    const qsizetype op = open + 1;
    const QChar operatorChar = op < text.size() ? text[op] : QChar();
    // Starts after the operator, so the `!` of `[!k]` is not mistaken for the one in `!=`.
    qsizetype keyEnd = op + 1;
    while (keyEnd < text.size() && text[keyEnd] != u'=' && text[keyEnd] != u']' &&
           text[keyEnd] != u'!')
        ++keyEnd;
    const QString key = text.mid(op + 1, keyEnd - op - 1);
    if (keyEnd >= text.size() || text[keyEnd] == u']') {
        // A position has no operator character, so its digits are read from `op`, not from the
        // key. Storing the number as formatted text lets `[007]` match index 7.
        std::int32_t number = 0;
        if (operatorChar == u'@')
            m_predicates.emplace_back(key, QString(), TXPathPredicate::Kind::Present);
        else if (operatorChar == u'!')
            m_predicates.emplace_back(key, QString(), TXPathPredicate::Kind::Absent);
        else if (IsNonNegativeInteger(text.mid(op, keyEnd - op), number))
            m_predicates.emplace_back(QString(), QString::number(number),
                                      TXPathPredicate::Kind::Position);
        return keyEnd + 1;
    }
    qsizetype equals = keyEnd;
    const bool differs = text[keyEnd] == u'!';
    if (differs) ++equals;
    // The character after "=" stands for the opening quote.
    QString value;
    const qsizetype close = ClosingQuote(text, equals + 2, &value);
    m_predicates.emplace_back(
        key, value, differs ? TXPathPredicate::Kind::Differs : TXPathPredicate::Kind::Equals);
    // Without a closing quote, the value has taken the rest of the step, and reading ends.
    return close < 0 ? text.size() : close + 2;
}

// Each step keeps the slashes before it: `/a//b` becomes `/a` and `//b`. An empty path gives no
// steps.
TXPathLite::TXPathLite(const QString& path) {
    const qsizetype length = path.size();
    // Positions count from 1, as the path is read.
    auto at = [&](qsizetype position) { return path[position - 1]; };
    // Starting behind the leading slashes keeps them from cutting off an empty first step.
    qsizetype p = 1;
    if (path.startsWith(QLatin1String("//")) && length >= 3)
        p = 3;
    else if (path.startsWith(u'/') && length >= 2)
        p = 2;
    qsizetype start = 1;
    for (; p <= length; ++p) {
        const QChar c = at(p);
        if (c == u'"' || c == u'\'') {
            // `p` counts from 1, so as an index it already names the character after the quote.
            // Jumping to the closing quote keeps slashes inside a value from splitting the step.
            const qsizetype close = ClosingQuote(path, p, nullptr);
            if (close >= 0) p = close + 1;
        }
        if (c == u'/') {
            m_steps.emplace_back(path.mid(start - 1, p - start));
            start = p;
            // The second slash belongs to the step just begun and must not end it.
            if (p < length && at(p + 1) == u'/') ++p;
        } else if (p == length) {
            m_steps.emplace_back(path.mid(start - 1, p - start + 1));
        }
    }
}

// `firstOnly` only narrows descendant searches; the list can still hold several nodes, so a caller
// wanting one must take the first. A null start gives an empty list.
XmlPtr<IXMLNodeList> TXPathLite::SelectNodes(IXMLNode* start, bool firstOnly) const {
    XmlPtr<IXMLNodeList> result = NewXMLNodeList();
    if (!start || m_steps.empty()) return result;
    // A first step without `//` tests these children themselves: `/a/b` from a document checks its
    // top-level nodes for a, then looks below them for b.
    Nodes current = Children(start);
    for (std::size_t k = 0; k < m_steps.size(); ++k) {
        const TXPathMatch& step = m_steps[k];
        const QString name = TrimControls(step.Name());
        Nodes output;
        for (const XmlPtr<IXMLNode>& context : current) {
            Nodes candidates;
            if (step.Descendant())
                candidates = SearchDescendants(context.Get(), name, firstOnly);
            else if (k == 0)
                candidates.push_back(context);
            else if (name == u"*")
                candidates = Children(context.Get());
            else
                candidates = ElementChildren(context.Get(), name);
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                IXMLNode* candidate = candidates[i].Get();
                // Needed for the first step, whose candidates have not been filtered by name.
                if (!NameMatches(candidate, name)) continue;
                bool passed = true;
                bool contextDone = false;
                for (const TXPathPredicate& predicate : step.Predicates()) {
                    if (predicate.GetKind() == TXPathPredicate::Kind::AttributeSelection) {
                        if (XmlPtr<IXMLAttr> attribute =
                                candidate->GetAttributeNode(predicate.Key()))
                            output.emplace_back(attribute);
                        // Ends the whole context, not just this candidate: the first one to pass
                        // the earlier predicates decides, even if it lacks the attribute.
                        contextDone = true;
                        break;
                    }
                    if (!predicate.Accepts(candidate, static_cast<std::int32_t>(i))) {
                        passed = false;
                        break;
                    }
                }
                if (contextDone) break;
                if (passed) output.push_back(candidates[i]);
            }
        }
        if (k + 1 < m_steps.size()) {
            current = std::move(output);
        } else {
            for (const XmlPtr<IXMLNode>& node : output) result->Add(node.Get());
        }
        if (firstOnly && result->Count() > 0) break;
    }
    return result;
}

// `node` must not be null when the path begins with a slash, as it is asked for its document.
XmlPtr<IXMLNodeList> SelectXMLNodes(IXMLNode* node, const QString& path, bool firstOnly) {
    XmlPtr<IXMLNode> start(node);
    if (path.startsWith(u'/'))
        if (XmlPtr<IXMLDocument> document = node->OwnerDocument()) start = document;
    return TXPathLite(path).SelectNodes(start.Get(), firstOnly);
}
