"""Reads Atom feeds with feedparser and prints what a reader would take of
them, one line per feed and per entry. Exits with 1 when a feed is not
clean (feedparser's bozo flag) or an entry's id is not its address."""
import sys

import feedparser


def main(paths):
    for path in paths:
        feed = feedparser.parse(path)
        if feed.bozo:
            print(f"{path}: {feed.bozo_exception!r}")
            return 1
        info = feed.feed
        self_link = next(link.href for link in info.links if link.rel == "self")
        print(f"feed {info.title} by {info.author_detail.name} {self_link} updated {info.updated}")
        for entry in feed.entries:
            if entry.id != entry.link:
                print(f"{path}: entry id {entry.id} is not its address {entry.link}")
                return 1
            tags = ",".join(tag.term for tag in entry.get("tags", []))
            print(f"  {entry.title} | {entry.link} | {entry.published} {entry.updated} | "
                  f"{entry.get('author', '')} | {entry.get('summary', '')} | {tags}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
