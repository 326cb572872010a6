#include "core/base/ParamTree.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

namespace {

// A child record holds at least a name's length byte and the flag word.
constexpr int32_t minRecordBytes = 5;

// Reads the tree depth first without recursion, so that a corrupt tree nested very deep cannot
// exhaust the stack. The header's counts bound what the tree may hold.
class TreeReader {
public:
    TreeReader(aistream& in, const ParamTree::Converter& converter,
               std::vector<ParamTree::Node>& nodes, Base::VariantList& values)
        : in_(in), converter_(converter), nodes_(nodes), values_(values) {}

    void read() {
        nodeLimit_ = readUInt32(in_);
        valueLimit_ = readUInt32(in_);
        ParamTree::Node root;
        root.name = readName(in_);
        root.flags = readUInt32(in_);
        append(std::move(root));

        std::vector<uint32_t> pending{0};
        while (!pending.empty()) {
            uint32_t parent = pending.back();
            pending.pop_back();
            size_t firstChild = nodes_.size();
            readChildRecords(parent);
            // Reversed, so that the first subtree child's block is read next.
            for (size_t i = nodes_.size(); i-- > firstChild;)
                if (nodes_[i].isSubtree()) pending.push_back(uint32_t(i));
        }
    }

private:
    void readChildRecords(uint32_t parent) {
        uint32_t recordCount = nodes_[parent].count();
        checkCountFits(in_, int32_t(recordCount), minRecordBytes, "parameter tree nodes");
        nodes_[parent].link = uint32_t(nodes_.size());
        uint32_t appended = 0;
        for (uint32_t i = 0; i < recordCount; ++i)
            if (readChildRecord()) ++appended;
        nodes_[parent].flags = ParamTree::Subtree | appended;
    }

    // Returns whether the child went into the tree: a converted node left without values does not.
    bool readChildRecord() {
        ParamTree::Node child;
        child.name = readName(in_);
        child.flags = readUInt32(in_);
        if (child.isSubtree()) {
            append(std::move(child));
            return true;
        }
        int32_t count = int32_t(child.count());
        checkCountFits(in_, count, 1, "parameter values");
        Base::VariantList values(static_cast<size_t>(count));
        for (Base::Variant& value : values) readValue(in_, value);
        if ((child.flags & ParamTree::Convert) && converter_) {
            converter_(child.name, values);
            if (values.empty()) return false;
        }
        if (values.size() > valueLimit_ - values_.size())
            throw Base::Errors::Simple(Base::formatString(
                "the tree holds more than the %u values its header gives", valueLimit_));
        // The count is what the node holds now, which the converter may have changed.
        child.flags = (child.flags & ~uint32_t(ParamTree::CountMask)) | uint32_t(values.size());
        child.link = uint32_t(values_.size());
        append(std::move(child));
        for (Base::Variant& value : values) values_.push_back(std::move(value));
        return true;
    }

    void append(ParamTree::Node&& node) {
        if (nodes_.size() >= nodeLimit_)
            throw Base::Errors::Simple(Base::formatString(
                "the tree holds more than the %u nodes its header gives", nodeLimit_));
        nodes_.push_back(std::move(node));
    }

    aistream& in_;
    const ParamTree::Converter& converter_;
    std::vector<ParamTree::Node>& nodes_;
    Base::VariantList& values_;
    uint32_t nodeLimit_ = 0;
    uint32_t valueLimit_ = 0;
};

}  // namespace

void ParamTree::read(aistream& in, const Converter& converter) {
    nodes_.clear();
    values_.clear();
    std::vector<Node> nodes;
    Base::VariantList values;
    try {
        TreeReader(in, converter, nodes, values).read();
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple("Bad parameter tree: " + error.message());
    }
    nodes_ = std::move(nodes);
    values_ = std::move(values);
}

const ParamTree::Node& ParamTree::root() const {
    static const Node emptyRoot;
    return nodes_.empty() ? emptyRoot : nodes_.front();
}

std::span<const ParamTree::Node> ParamTree::children(const Node& node) const {
    if (!node.isSubtree() || node.count() == 0) return {};
    return std::span<const Node>(nodes_).subspan(node.link, node.count());
}

std::span<const Base::Variant> ParamTree::values(const Node& node) const {
    if (node.isSubtree() || node.count() == 0) return {};
    return std::span<const Base::Variant>(values_).subspan(node.link, node.count());
}
