# Sourced by the scripts that run a program in a copy of the sample folder: copies folder $1 into
# $2, leaving out the temporary files that a game running in the folder may write and rename away
# while the copy reads it.
copy_game_folder() {
    tar -C "$1" --exclude='*.tmp' -cf - . | tar -C "$2" -xf -
}
