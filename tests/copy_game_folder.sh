# Sourced by the scripts that run a program in a copy of the sample folder: copies folder $1 into
# $2, leaving out the temporary files that a game running in the folder may write and rename away
# while the copy reads it. Such a rename changes the folder as tar reads it (status 1); the files
# themselves are replaced whole, so the copy holds.
copy_game_folder() {
    local status=0
    tar -C "$1" --exclude='*.tmp' --ignore-failed-read --warning=no-file-changed -cf - . \
        | tar -C "$2" -xf - || status=$?
    [ "$status" -le 1 ]
}
