/*
 * Splits path texts into components and joins parts into a path. The splitting functions first
 * rewrite the separators of their by-value copy, so the helpers need to look for "/" alone.
 * Parent, middle and base name are then found by length: a component is extracted, and as many
 * units are trimmed from the end of the text it came from. Joining does no rewriting and only
 * looks at the units on both sides of a seam.
 */
#include "Vorlik/FileIO/vPathComponents.h"

#include "Vorlik/FileIO/vPathText.h"

namespace {

bool IsSeparator(u16 unit)
{
    return unit == '/';
}

// The last component of a text already rewritten to "/" separators.
vCString LastComponent(const vCString& path)
{
    // Trailing separators are passed over before the name is measured, so "a/b//" gives "b".
    i32 end = path.length;
    while (end > 0 && IsSeparator(path.chars[end - 1]))
        --end;
    if (end == 0)
        return path.length ? vCString("/") : vCString("");
    i32 start = end;
    while (start > 0 && !IsSeparator(path.chars[start - 1]))
        --start;
    return SubText(path, start, end - start);
}

// The extension (without its dot) of one component; empty for a name without
// a dot, a name that ends in a dot, and a hidden name such as ".profile".
vCString ExtensionOf(const vCString& component)
{
    i32 dot = component.length - 1;
    while (dot >= 0 && component.chars[dot] != '.')
        --dot;
    // A dot at index 0 or at the end gives no extension, and -1 means no dot was found. For
    // "sky.tar.gz" the last dot counts, and the answer is "gz".
    if (dot <= 0 || dot == component.length - 1)
        return vCString("");
    return SubText(component, dot + 1, component.length - dot - 1);
}

}

vCString NSLastPathComponent(vCString path)
{
    RewriteRelativeSeparators(path);
    return LastComponent(path);
}

eResult NSPathComponents(vCString path, vCArray<vCString>* parts)
{
    if (!parts)
        return eBadParameter;
    RewriteRelativeSeparators(path);
    if (path.length == 0)
        return eSuccess;
    if (IsSeparator(path.chars[0])) {
        eResult result = parts->Add(vCString("/"));
        if (result != eSuccess)
            return result;
    }
    i32 i = 0;
    while (i < path.length) {
        while (i < path.length && IsSeparator(path.chars[i]))
            ++i;
        i32 start = i;
        while (i < path.length && !IsSeparator(path.chars[i]))
            ++i;
        // Repeated or trailing separators leave an empty run, which is not added.
        if (i > start) {
            eResult result = parts->Add(SubText(path, start, i - start));
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

vCString NSFirstPathComponent(vCString path)
{
    vCArray<vCString> parts;
    if (NSPathComponents(path, &parts) == eSuccess && parts.count > 0) {
        vCString first;
        if (AssignText(first, parts[0]) == eSuccess)
            return first;
    }
    return vCString("");
}

vCString NSMiddlePath(vCString path)
{
    RewriteRelativeSeparators(path);
    if (path.length == 0)
        return vCString("");
    vCString first = NSFirstPathComponent(path);
    vCString last = LastComponent(path);
    // For "a/b/c.txt" this cuts one unit in front and the next line five behind, leaving "/b/". A
    // path of one name ends up empty, since TrimText accepts a cut longer than the text.
    vCString rest = TrimText(path, first.length, 0);
    return TrimText(rest, 0, last.length);
}

vCString NSParentPath(vCString path)
{
    RewriteRelativeSeparators(path);
    if (path.length == 0)
        return vCString("");
    vCString last = LastComponent(path);
    // The separator before the last component stays: "/a/b" gives "/a/".
    return TrimText(path, 0, last.length);
}

vCString NSPathExtension(vCString path)
{
    RewriteRelativeSeparators(path);
    if (path.length == 0)
        return vCString("");
    vCString extension = ExtensionOf(LastComponent(path));
    if (extension.length == 0)
        return extension;
    vCString answer(".");
    AppendText(answer, extension);
    return answer;
}

vCString NSBaseName(vCString path)
{
    RewriteRelativeSeparators(path);
    if (path.length == 0)
        return vCString("");
    vCString last = LastComponent(path);
    vCString extension = ExtensionOf(last);
    if (extension.length == 0)
        return last;
    // The extra unit is the dot, which ExtensionOf leaves out of its answer.
    return TrimText(last, 0, extension.length + 1);
}

vCString MakePathFromParts(vCString root, vCString middle, vCString name, vCString ext)
{
    vCString answer;
    AssignText(answer, root);
    if (LastUnit(answer) != '/')
        AppendUnit(answer, '/');
    // At most one leading "/" is dropped here. With an empty middle the text still ends in the "/"
    // just added, so the next test adds no second one.
    AppendText(answer, FirstUnit(middle) == '/' ? TrimText(middle, 1, 0) : middle);
    if (LastUnit(answer) != '/')
        AppendUnit(answer, '/');
    AppendText(answer, FirstUnit(name) == '/' ? TrimText(name, 1, 0) : name);
    if (ext.length == 0)
        return answer;
    if (FirstUnit(ext) != '.' && LastUnit(answer) != '.')
        AppendUnit(answer, '.');
    AppendText(answer, ext);
    return answer;
}
