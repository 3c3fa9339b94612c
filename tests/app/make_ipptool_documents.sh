#!/usr/bin/env bash
# Makes, in the folder given, the sample documents CUPS' conformance test files name: one-page
# A4 and Letter documents in PostScript and PDF, color.jpg and gray.jpg, and PWG raster pages
# at 300 dpi in the types the printer takes.
set -euo pipefail
cd "$1"

page() { # width height (points)
    cat <<PS
%!PS-Adobe-3.0
%%BoundingBox: 0 0 $1 $2
%%Pages: 1
%%EndComments
%%Page: 1 1
<< /PageSize [$1 $2] >> setpagedevice
0 setgray 72 72 moveto 0 144 rlineto 144 0 rlineto 0 -144 rlineto closepath fill
/Helvetica findfont 24 scalefont setfont 72 300 moveto (Test page) show
showpage
%%EOF
PS
}

gs_quiet=(gs -q -dBATCH -dNOPAUSE -dSAFER)
page 595 842 >document-a4.ps
page 612 792 >document-letter.ps
for name in document-a4 document-letter; do
    "${gs_quiet[@]}" -sDEVICE=pdfwrite -o "$name.pdf" "$name.ps"
done
"${gs_quiet[@]}" -sDEVICE=jpeg -r72 -o color.jpg document-letter.ps
"${gs_quiet[@]}" -sDEVICE=jpeggray -r72 -o gray.jpg document-letter.ps
# One page per size, resolution and type, under each name the files give it (the photographs'
# 4x6 pages are the Letter page); the printer takes 300 dpi gray and colour, and the test
# files skip the others.
declare -A color_space=([black-1]=3 [sgray-8]=18 [srgb-8]=19 [srgb-16]=19 [cmyk-8]=6)
for dpi in 150 180 300 360 600 720; do
    for type in black-1 sgray-8 srgb-8 srgb-16 cmyk-8; do
        folder=pwg-raster-samples-${dpi}dpi/$type
        mkdir -p "$folder"
        bits=${type##*-}
        for size in a4 letter; do
            "${gs_quiet[@]}" -sDEVICE=pwgraster -r$dpi -dcupsColorSpace=${color_space[$type]} \
                -dcupsBitsPerColor=$([[ $type == black-1 ]] && echo 1 || echo $bits) \
                -o "$folder/document-$size-$type-${dpi}dpi.pwg" document-$size.ps 2>/dev/null
            cp "$folder/document-$size-$type-${dpi}dpi.pwg" "$folder/onepage-$size-$type-${dpi}dpi.pwg"
        done
        for jpeg in color.jpg gray.jpg; do
            cp "$folder/document-letter-$type-${dpi}dpi.pwg" "$folder/$jpeg-4x6-$type-${dpi}dpi.pwg"
        done
    done
done
