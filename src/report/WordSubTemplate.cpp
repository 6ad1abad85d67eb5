// A sub-template's body inserted at a position: its pictures and links, lists and styles come
// along under names of their own.
#include "report/WordRtfImpl.h"

#include "base/u_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <set>
#include <sstream>

using namespace wordml;

// Copies each list definition and list instance of the sub-template into our numbering tree under
// a free id and returns the whole part as bytes; D itself is not changed. ANumIds receives old to
// new ids for every instance, unchanged ones included, and InsertDocx uses it to rewrite the body
// and the copied styles. ANew is true only when the report had no numbering part. An empty result
// means nothing was merged: the map is then empty too, so list references keep their ids. Throws
// when the merged part would exceed the part limits.
QByteArray TWordReport::MergeNumbering(const QByteArray &ASubNumbering,
                                       std::map<std::string, std::string> &ANumIds, bool &ANew)
{
    ANew = false;
    pugi::xml_document sub;
    if (!ParsePart(sub, ASubNumbering).isEmpty())
        return {};
    const QString partName = QStringLiteral("word/numbering.xml");
    pugi::xml_document ours;
    if (D->HasPart(partName)) {
        try {
            if (!ParsePart(ours, *D->Part(partName)).isEmpty())
                return {}; // a numbering part we cannot read stays as it is
        } catch (const EQvError &) {
            return {};
        }
    } else {
        // A new numbering part, with the sub-template's namespace declarations.
        ours.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", XmlParseFlags);
        // The root takes the sub-template's element name and attributes because the nodes copied
        // below carry its prefixes, which must be declared here.
        pugi::xml_node root = ours.append_child(sub.document_element().name());
        for (pugi::xml_attribute a : sub.document_element().attributes())
            root.append_attribute(a.name()) = a.value();
        ANew = true;
    }
    pugi::xml_node root = ours.document_element();
    // The two id sets are separate: definitions and instances are numbered independently, so the
    // same number may stand in both.
    std::set<int> abstractIds, numIds;
    for (pugi::xml_node a : root.children("w:abstractNum"))
        abstractIds.insert(a.attribute("w:abstractNumId").as_int());
    for (pugi::xml_node n : root.children("w:num"))
        numIds.insert(n.attribute("w:numId").as_int());
    // Keeps an id that is free, otherwise takes one above the largest in use. With 0, 1 and 2
    // taken, 7 stays 7, while 1 becomes 3. The result is recorded at once, so two copies in the
    // same merge cannot receive the same id.
    auto freeId = [](std::set<int> &Used, int Id) {
        if (Used.count(Id))
            Id = *Used.rbegin() + 1;
        Used.insert(Id);
        return Id;
    };
    // Definitions go after ours and before the list instances, as the schema orders them.
    pugi::xml_node lastAbstract;
    for (pugi::xml_node a : root.children("w:abstractNum"))
        lastAbstract = a;
    // Keys are the attribute text as the sub-template wrote it, since the instances below refer to
    // their definitions by that same text.
    std::map<std::string, std::string> abstractMap;
    for (pugi::xml_node a : sub.document_element().children("w:abstractNum")) {
        const std::string old = a.attribute("w:abstractNumId").value();
        const int id = freeId(abstractIds, a.attribute("w:abstractNumId").as_int());
        pugi::xml_node copy;
        // Three cases: after the last definition; with no definitions, before the first instance;
        // with neither, at the end of the root.
        if (lastAbstract)
            copy = root.insert_copy_after(a, lastAbstract);
        else if (pugi::xml_node first = root.child("w:num"))
            copy = root.insert_copy_before(a, first);
        else
            copy = root.append_copy(a);
        // Moving the mark along keeps the copies in the sub-template's order; without it each
        // would land ahead of the one before.
        lastAbstract = copy;
        copy.attribute("w:abstractNumId").set_value(id);
        abstractMap[old] = std::to_string(id);
        // The word processor tells lists apart by this mark: every copy gets its own.
        if (pugi::xml_node nsid = copy.child("w:nsid"))
            nsid.attribute("w:val").set_value(QStringLiteral("%1")
                                                  .arg(0x5156A000u + unsigned(id), 8, 16, QLatin1Char('0'))
                                                  .toUpper()
                                                  .toUtf8()
                                                  .constData());
    }
    for (pugi::xml_node n : sub.document_element().children("w:num")) {
        const std::string old = n.attribute("w:numId").value();
        const int id = freeId(numIds, n.attribute("w:numId").as_int());
        // The schema puts w:numIdMacAtCleanup last in the part, so instances go in front of it
        // when it is present.
        pugi::xml_node copy = root.child("w:numIdMacAtCleanup")
                                  ? root.insert_copy_before(n, root.child("w:numIdMacAtCleanup"))
                                  : root.append_copy(n);
        copy.attribute("w:numId").set_value(id);
        // The instance must follow its definition to the new id: if definition 1 became 3, a
        // reference to 1 is rewritten to 3. A reference to a definition the sub-template does not
        // have stays as written.
        if (pugi::xml_attribute ref = copy.child("w:abstractNumId").attribute("w:val")) {
            auto it = abstractMap.find(ref.value());
            if (it != abstractMap.end())
                ref.set_value(it->second.c_str());
        }
        ANumIds[old] = std::to_string(id);
    }
    if (const QString over = PartOverLimitsText("word/numbering.xml", XmlSizeOf(ours)); !over.isEmpty())
        throw EQvError(over);
    return XmlBytes(ours);
}

// Works in two phases. First everything is read, renamed and measured in local trees, and a
// refusal is thrown as EQvError; then the pictures, relationships, content types, numbering and
// styles are stored, and the blocks go in last through InsertBlocks. Keep anything that can refuse
// the document ahead of the first CopyPart, or a failure would leave half a sub-template in the
// report. Returns false when the story position holds no paragraph.
bool TWordReport::InsertDocx(int APos, const QString &APath)
{
    // Set only when the archive was opened for this call; zip is then valid only as long as this
    // owner, or whoever takes it over below, lives.
    std::unique_ptr<TZipArchive> opened;
    TZipArchive *zip = D->SourceFor(APath, opened);
    QHash<QString, TZipEntry> entries; // by PackagePartKey
    try {
        for (const TZipEntry &entry : zip->Entries())
            if (!entry.IsDir)
                entries.insert(PackagePartKey(entry.Name), entry);
    } catch (const EQvError &) {
        throw EQvError(QStringLiteral("ZIP-архив повреждён"));
    }
    // The parts parsed are unpacked within the package's budget; the others (its pictures) go into
    // the report as they are stored, checked first.
    const auto read = [&](const QString &AName, QByteArray &AData) {
        // An absent part gives false and the caller decides whether that matters; a part that is
        // there but cannot be unpacked throws. So a document without numbering or styles is fine,
        // and one with a broken numbering part is refused.
        const auto it = entries.constFind(PackagePartKey(AName));
        if (it == entries.constEnd())
            return false;
        if (const QString reason = ReadPackagePart(*zip, *it, AData); !reason.isEmpty())
            throw EQvError(reason);
        return true;
    };
    QByteArray docText;
    pugi::xml_document sub;
    const QString missing =
        QStringLiteral("в документе нет части «%1» с его текстом").arg(QLatin1String(DocumentPart));
    if (!read(QString::fromLatin1(DocumentPart), docText))
        throw EQvError(missing);
    if (const QString reason = ParsePartInPlace(sub, docText); !reason.isEmpty())
        throw EQvError(
            QStringLiteral("часть «%1» не прочитана: %2").arg(QLatin1String(DocumentPart), reason));
    pugi::xml_node body = sub.document_element().child("w:body");
    if (!body)
        throw EQvError(missing);
    // Its text is counted on the tree, before anything is made of it.
    if (FText.size() + StoryCharsOf(body) > MaxStoryChars)
        throw EQvError(StoryTooLongText(true));

    // Relationships of the body (pictures, links) come along under new ids and part names.
    std::map<std::string, std::string> relIds;
    pugi::xml_document subRels;
    if (QByteArray rels; read(QString::fromLatin1(DocumentRelsPart), rels))
        if (const QString reason = ParsePart(subRels, rels); !reason.isEmpty())
            throw EQvError(
                QStringLiteral("часть «%1» не прочитана: %2").arg(QLatin1String(DocumentRelsPart), reason));
    const auto isExternal = [](pugi::xml_node ARel) {
        return QString::fromUtf8(ARel.attribute("TargetMode").value()) == QStringLiteral("External");
    };
    const auto isImage = [](pugi::xml_node ARel) {
        return QString::fromUtf8(ARel.attribute("Type").value()).endsWith(QStringLiteral("/image"));
    };
    // Gives the part name within the package. A leading slash means the package root; otherwise
    // the target is relative to the word folder: "media/a.png" becomes "word/media/a.png", and
    // "../media/a.png" becomes "media/a.png".
    const auto sourceOf = [](pugi::xml_node ARel) {
        const QString target = QString::fromUtf8(ARel.attribute("Target").value());
        return target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("word/") + target);
    };
    // A picture the document names but lacks would leave the report naming a part it has not,
    // which Word refuses to open: such a document is refused before anything of it goes in.
    for (pugi::xml_node rel : subRels.document_element().children("Relationship"))
        if (!isExternal(rel) && isImage(rel) && !entries.contains(PackagePartKey(sourceOf(rel))))
            throw EQvError(
                QStringLiteral("в документе нет части «%1», на которую он ссылается").arg(sourceOf(rel)));
    // The counter is shared by the whole report, so inserting the same document twice gives two
    // different tags. A number used by an insertion that fails later is not given back.
    const int n = D->NextMedia++;
    const QString tag = QStringLiteral("sub%1_").arg(n);
    // What goes in is made ready and measured first; the report changes only when all of it fits.
    pugi::xml_document newRels, newTypes;
    // Scratch holders: only their children are copied into the report, so the "r" and "t" elements
    // never reach it.
    pugi::xml_node relsHolder = newRels.append_child("r"), typesHolder = newTypes.append_child("t");
    std::vector<std::pair<QString, TZipEntry>> media;
    QSet<QString> extensions;
    // Only pictures and external targets come along. With tag "sub2_", rId5 pointing to
    // "media/image1.PNG" becomes rIdsub2_rId5 pointing to "media/sub2_image1.PNG".
    for (pugi::xml_node rel : subRels.document_element().children("Relationship")) {
        const bool external = isExternal(rel);
        if (!external && !isImage(rel))
            continue;
        const std::string newId =
            (QStringLiteral("rId") + tag + QString::fromUtf8(rel.attribute("Id").value())).toStdString();
        relIds[rel.attribute("Id").value()] = newId;
        pugi::xml_node copy = relsHolder.append_copy(rel);
        copy.attribute("Id").set_value(newId.c_str());
        if (external)
            continue;
        const QString target = QString::fromUtf8(rel.attribute("Target").value());
        const QString newTarget = QStringLiteral("media/") + tag + QFileInfo(target).fileName();
        media.emplace_back(QStringLiteral("word/") + newTarget, entries.value(PackagePartKey(sourceOf(rel))));
        copy.attribute("Target").set_value(newTarget.toUtf8().constData());
        // The picture's extension must have a content type in our package.
        const QString ext = QFileInfo(target).suffix().toLower();
        // Extensions gathered from this document count as well, so two new .png pictures add a
        // single Default entry.
        bool known = extensions.contains(ext);
        for (pugi::xml_node d : D->ContentTypes.document_element().children("Default"))
            known |=
                QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0;
        if (!known) {
            extensions.insert(ext);
            pugi::xml_node d = typesHolder.append_child("Default");
            d.append_attribute("Extension") = ext.toUtf8().constData();
            d.append_attribute("ContentType") = ("image/" + ext.toUtf8()).constData();
        }
    }
    // Lists come along; list ids we use already are renumbered, so each copy numbers on its own.
    std::map<std::string, std::string> numIds;
    QByteArray numbering;
    bool newNumbering = false;
    if (QByteArray subNumbering; read(QStringLiteral("word/numbering.xml"), subNumbering))
        numbering = MergeNumbering(subNumbering, numIds, newNumbering);
    // A numbering part made just now has to be declared by a content type and reached by a
    // relationship. The fixed id suffices because this happens only while the report has no such
    // part.
    if (newNumbering) {
        pugi::xml_node o = typesHolder.append_child("Override");
        o.append_attribute("PartName") = "/word/numbering.xml";
        o.append_attribute("ContentType") =
            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
        pugi::xml_node rel = relsHolder.append_child("Relationship");
        rel.append_attribute("Id") = "rIdReportNumbering";
        rel.append_attribute("Type") =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
        rel.append_attribute("Target") = "numbering.xml";
    }
    // Each reference is looked up once in the old ids. With 1 mapped to 3 and 3 to 4, a second
    // pass over the same node would turn 1 into 4, so run it once per tree and only on nodes that
    // came from the sub-template.
    auto renumber = [&numIds](pugi::xml_node Node) {
        for (pugi::xpath_node x : Node.select_nodes(".//w:numPr/w:numId/@w:val")) {
            auto it = numIds.find(x.attribute().value());
            if (it != numIds.end())
                x.attribute().set_value(it->second.c_str());
        }
    };
    renumber(body);

    // Styles the main document lacks are added; a different style under a name we have is renamed.
    std::map<std::string, std::string> styleIds;
    QByteArray newStyles;
    pugi::xml_document subStyles, styles;
    const QString stylesName = QStringLiteral("word/styles.xml");
    const QByteArray *styleBytes = nullptr;
    try {
        // The pointer stays null on failure, and the merge below is then skipped: styleIds remains
        // empty and the body keeps its style ids.
        styleBytes = D->Part(stylesName);
    } catch (const EQvError &) {
        // our styles cannot be read: they stay as they are
    }
    if (QByteArray subStyleBytes; read(stylesName, subStyleBytes) && styleBytes &&
                                  ParsePart(subStyles, subStyleBytes).isEmpty() &&
                                  ParsePart(styles, *styleBytes).isEmpty()) {
        std::map<std::string, pugi::xml_node> ours;
        for (pugi::xml_node st : styles.document_element().children("w:style"))
            ours[st.attribute("w:styleId").value()] = st;
        bool changed = false;
        for (pugi::xml_node st : subStyles.document_element().children("w:style")) {
            const std::string id = st.attribute("w:styleId").value();
            auto found = ours.find(id);
            if (found == ours.end()) {
                // Copied under its own id, so the body's references to it need no rewriting; only
                // its list references change.
                renumber(styles.document_element().append_copy(st));
                changed = true;
                continue;
            }
            // Styles are compared by their raw serialised text, so even a different attribute
            // order makes them count as different.
            std::ostringstream a, b;
            found->second.print(a, "", pugi::format_raw);
            st.print(b, "", pugi::format_raw);
            if (a.str() == b.str())
                continue;
            // With tag "sub2_", style Title becomes Title_sub2_, and its visible name "Title"
            // becomes "Title (sub2)".
            const std::string renamed = id + "_" + tag.toStdString();
            styleIds[id] = renamed;
            pugi::xml_node copy = styles.document_element().append_copy(st);
            renumber(copy);
            copy.attribute("w:styleId").set_value(renamed.c_str());
            // Our style of that type may already be the default, and a copy that kept the mark
            // would compete with it.
            copy.remove_attribute("w:default");
            if (pugi::xml_node name = copy.child("w:name"))
                name.attribute("w:val").set_value(
                    (std::string(name.attribute("w:val").value()) + " (" + tag.chopped(1).toStdString() + ")")
                        .c_str());
            changed = true;
        }
        if (changed) {
            if (const QString over = PartOverLimitsText("word/styles.xml", XmlSizeOf(styles));
                !over.isEmpty())
                throw EQvError(over);
            newStyles = XmlBytes(styles);
        }
    }
    // Rewrite the references in the inserted body.
    for (pugi::xpath_node x : body.select_nodes(".//@r:embed | .//@r:id | .//@r:link")) {
        auto it = relIds.find(x.attribute().value());
        if (it != relIds.end())
            x.attribute().set_value(it->second.c_str());
    }
    for (pugi::xpath_node x :
         body.select_nodes(".//w:pStyle/@w:val | .//w:rStyle/@w:val | .//w:tblStyle/@w:val")) {
        auto it = styleIds.find(x.attribute().value());
        if (it != styleIds.end())
            x.attribute().set_value(it->second.c_str());
    }
    // Drawing ids are drawn from the report's own counter, so pictures of repeated insertions do
    // not share an id.
    for (pugi::xpath_node x : body.select_nodes(".//wp:docPr"))
        x.node().attribute("id").set_value(D->NextDrawingId++);

    // The report with all of it must still read back.
    const auto childrenSize = [](pugi::xml_node AHolder) {
        TXmlSize size;
        for (pugi::xml_node c : AHolder.children())
            size += XmlSizeOf(c);
        return size;
    };
    const TXmlSize relsAdded = childrenSize(relsHolder), typesAdded = childrenSize(typesHolder);
    D->MakeRoom(DocumentRelsPart, D->Rels, D->RelsSize, relsAdded);
    D->MakeRoom(ContentTypesPart, D->ContentTypes, D->TypesSize, typesAdded);
    // Measured only after all ids in the body are rewritten, because the new names are longer and
    // the same figures are handed on to BlocksText and InsertBlocks.
    const TXmlSize fit = BlocksFit(APos, body);
    qint64 packageAdded = relsAdded.Bytes + typesAdded.Bytes + fit.Bytes, unpackedExtra = 0;
    // Pictures stay compressed, so they are counted in two sums: one stored in 400 bytes and
    // unpacking to 1000 adds 400 plus the entry overhead to the package, and 600 to the unpacked
    // extra.
    for (const auto &[name, entry] : media) {
        packageAdded += std::max<qint64>(0, entry.StoredSize) + EntryOverhead(name);
        unpackedExtra += std::max<qint64>(0, entry.Size - std::max<qint64>(0, entry.StoredSize));
    }
    // A replaced part counts only by its difference: 5600 bytes over 5000 stored adds 600. A part
    // that is new to the report counts in full, plus its entry overhead; empty bytes mean the part
    // is not touched.
    const auto grownBy = [this](const QString &AName, const QByteArray &ABytes) -> qint64 {
        if (ABytes.isEmpty())
            return 0;
        const TImpl::TPart *part = D->FindPart(AName);
        return ABytes.size() - (part ? part->Stored() : -EntryOverhead(AName));
    };
    packageAdded += grownBy(QStringLiteral("word/numbering.xml"), numbering) + grownBy(stylesName, newStyles);
    D->MakePackageRoom(packageAdded, unpackedExtra);
    // The pictures go in as they are stored, so they are checked here, within what the report may
    // unpack to; the same one twice is checked once.
    QSet<qint64> checked;
    for (const auto &[name, entry] : media)
        if (!checked.contains(entry.Index)) {
            if (const QString damaged = zip->Check(entry); !damaged.isEmpty())
                throw EQvError(damaged);
            checked.insert(entry.Index);
        }
    // Tested before the first picture is copied, so a false result leaves no parts of the
    // sub-template in the report.
    if (!D->Story[size_t(APos)].Para)
        return false; // no paragraph to put it in

    for (const auto &[name, entry] : media)
        D->CopyPart(name, *zip, entry);
    // The copied pictures still refer to this archive, so the report takes it over. The raw
    // pointer is registered before the move, since opened is null afterwards.
    if (!media.empty() && opened) {
        D->SourceByFile.insert(QFileInfo(APath).absoluteFilePath(), opened.get());
        D->Sources.push_back(std::move(opened));
    }
    if (relsHolder.first_child()) {
        for (pugi::xml_node c : relsHolder.children())
            D->Rels.document_element().append_copy(c);
        D->RelsSize += relsAdded;
        D->PackageBytes += relsAdded.Bytes;
        D->RelsChanged = true;
    }
    if (typesHolder.first_child()) {
        // Default entries go to the front and Override entries to the end, which keeps the two
        // kinds grouped.
        for (pugi::xml_node c : typesHolder.children())
            if (IsName(c, "Default"))
                D->ContentTypes.document_element().prepend_copy(c);
            else
                D->ContentTypes.document_element().append_copy(c);
        D->TypesSize += typesAdded;
        D->PackageBytes += typesAdded.Bytes;
        D->ContentTypesChanged = true;
    }
    if (!numbering.isEmpty())
        D->SetPart(QStringLiteral("word/numbering.xml"), numbering);
    if (!newStyles.isEmpty())
        D->SetPart(stylesName, newStyles);
    // The document's tree and text go before its blocks are put in: they are not held twice.
    QByteArray blocks = BlocksText(body, fit.Bytes);
    // The tree is dropped before docText because it was parsed in place in that buffer; the blocks
    // have already been written out to bytes of their own.
    sub.reset();
    docText.clear();
    return InsertBlocks(APos, std::move(blocks), fit);
}
